/*
 * Passes once the test program compiles with the toolkit header and runs.
 */
#include <gtest/gtest.h>

#include "ui/toolkit.h"

TEST(Smoke, Builds) {
    SUCCEED();
}
