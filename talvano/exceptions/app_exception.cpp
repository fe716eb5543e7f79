#include "talvano/exceptions/app_exception.h"
