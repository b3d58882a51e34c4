/*
 * Checks how a mode is reduced to the values its description needs: whether it is the smart mode,
 * its name, its AI switch and its prompt hints. The tests alter local copies of built-in modes,
 * one field at a time.
 */
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Presentation/ActiveModeDescription.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ActiveModeDescriptionTests, TheSmartModeIsRecognisedByItsIdentifierAlone) {
    EXPECT_TRUE(ActiveModeDescription::from(BuiltInModes::smart()).isSmartMode);

    TranscriptionMode renamedSmart = BuiltInModes::smart();
    renamedSmart.name = "My cleanup";
    EXPECT_TRUE(ActiveModeDescription::from(renamedSmart).isSmartMode);

    // The reverse case: the email mode under the smart mode's name must not pass for it.
    TranscriptionMode copyNamedSmart = BuiltInModes::email();
    copyNamedSmart.name = BuiltInModes::smart().name;
    EXPECT_FALSE(ActiveModeDescription::from(copyNamedSmart).isSmartMode);
}

TEST(ActiveModeDescriptionTests, KeepsTheFieldsTheTextsRead) {
    TranscriptionMode mode = BuiltInModes::email();
    mode.promptHints = "Keep it short.";
    const ActiveModeDescription description = ActiveModeDescription::from(mode);
    EXPECT_EQ(description,
              (ActiveModeDescription{false, mode.name, mode.aiEnabled, QString("Keep it short.")}));
}

} // namespace
} // namespace velmora
