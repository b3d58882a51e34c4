/*
 * Runs a table of setting changes through the update policy and checks whether the display should
 * be shown or refreshed, hidden, or left alone. An idle next state gives none in both directions,
 * whatever the preference says.
 */
#include "VelmoraCore/Presentation/RecordingDisplay/RecordingDisplayPreferenceUpdatePolicy.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using enum RecordingDisplayPreferenceUpdate;

struct Case {
    const char* name;
    bool isDisplayVisible;
    bool nextShowDisplay;
    bool styleChanged;
    bool nextStateIsIdle;
    bool nextStateIsComplete;
    RecordingDisplayPreferenceUpdate expected;
};

// Switching off hides a visible display and does nothing to a hidden one, even with a style
// change. Switching on shows or refreshes, except that a hidden display stays hidden once the next
// state is complete.
const Case cases[] = {
    {"switched on while recording", false, true, false, false, false, showOrRefresh},
    {"switched on after completion stays hidden", false, true, false, false, true, none},
    {"visible at completion is refreshed", true, true, false, false, true, showOrRefresh},
    {"style change re-lays out a visible display", true, true, true, false, false, showOrRefresh},
    {"switched off while visible", true, false, false, false, false, hide},
    {"switched off while visible with a style change", true, false, true, false, false, hide},
    {"switched off while hidden", false, false, true, false, false, none},
    {"idle ignores switching on", false, true, true, true, false, none},
    {"idle ignores switching off", true, false, false, true, false, none},
};

TEST(RecordingDisplayPreferenceUpdatePolicyTests, DecidesHowTheDisplayFollowsItsSettings) {
    for (const Case& c : cases) {
        EXPECT_EQ(RecordingDisplayPreferenceUpdatePolicy::action(
                      c.isDisplayVisible, c.nextShowDisplay, c.styleChanged, c.nextStateIsIdle,
                      c.nextStateIsComplete),
                  c.expected)
            << c.name;
    }
}

} // namespace
} // namespace velmora
