// The test programs' header: the shared one plus the test framework every test unit includes.
#pragma once

#include "common.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
