/*
 * Runs the tests with a QCoreApplication, created after the test environment and destroyed before
 * it.
 */
#include "Support/TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const dantrel::test::TestEnvironment environment;
    const QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
