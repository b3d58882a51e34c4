/*
 * Runs the tests within the test environment, without a Qt application object.
 */
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const dantrel::test::TestEnvironment environment;
    return RUN_ALL_TESTS();
}
