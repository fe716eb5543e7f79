#pragma once

// The whole exception family of the API facade.

#include "talvano/exceptions/api_exception.h"
#include "talvano/exceptions/api_redirect_exception.h"
#include "talvano/exceptions/api_returned_code_exception.h"
#include "talvano/exceptions/api_returned_code_with_details_exception.h"
#include "talvano/exceptions/api_returned_zendra_exception.h"
#include "talvano/exceptions/app_exception.h"
#include "talvano/exceptions/error_data.h"
#include "talvano/exceptions/field_errors.h"
#include "talvano/exceptions/request_internal_error.h"
#include "talvano/exceptions/token_request_exception.h"
