#include "Support/TestEnvironment.h"
#include "Velmora/Design/SymbolIcon.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const dantrel::test::TestEnvironment environment;
    const QApplication application(argc, argv);
    // Symbols come from the icon theme the program installs at launch, in
    // every test of the program alike.
    velmora::SymbolIcon::installFallbackTheme();
    return RUN_ALL_TESTS();
}
