#include "Support/TestEnvironment.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const dantrel::test::TestEnvironment environment;
    const QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
