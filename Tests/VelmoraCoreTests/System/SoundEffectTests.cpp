/*
 * Checks that sound effects and their raw names map to each other in both directions, and that
 * unknown names give no effect.
 */
#include "VelmoraCore/System/SoundEffect.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(SoundEffectTests, RawValuesNameTheSevenSounds) {
    const std::pair<SoundEffect, QString> cases[] = {
        {SoundEffect::recordStart, "Tink"},
        {SoundEffect::recordStop, "Pop"},
        {SoundEffect::recordPause, "Morse"},
        {SoundEffect::recordResume, "Purr"},
        {SoundEffect::processingComplete, "Glass"},
        {SoundEffect::error, "Basso"},
        {SoundEffect::cancel, "Funk"},
    };
    // A newly added effect fails here until the table names it too.
    ASSERT_EQ(std::size(cases), allSoundEffects.size());
    for (const auto& [effect, name] : cases) {
        EXPECT_EQ(toRawValue(effect), name);
        EXPECT_EQ(soundEffectFromRawValue(name), effect);
    }
    // Names match by exact case, so glass is not Glass.
    EXPECT_EQ(soundEffectFromRawValue("glass"), std::nullopt);
    EXPECT_EQ(soundEffectFromRawValue(""), std::nullopt);
}

} // namespace
} // namespace velmora
