/*
 * Checks which values of one environment variable make the experimental engine visible.
 */
#include "VelmoraCore/Engines/Batch/FastLocalCoreMLRuntimeSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {

TEST(FastLocalCoreMLRuntimeSupportTests, SwitchAcceptsOnlyTheEnablingWords) {
    // Surrounding white space and letter case do not matter, as " TRUE " and "On\n" show; other
    // words leave the engine hidden.
    const struct {
        std::optional<QString> value;
        bool shown;
    } cases[] = {
        {" TRUE ", true}, {"1", true},        {"yes", true}, {"On\n", true},
        {"0", false},     {"enabled", false}, {"", false},   {std::nullopt, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.value.value_or("<unset>").toStdString());
        QProcessEnvironment environment;
        environment.insert("PATH", "/usr/bin");
        // An unset variable is left out entirely, which is a different case from one set to an
        // empty string.
        if (testCase.value) {
            environment.insert("DANTREL_FAST_LOCAL_UI", *testCase.value);
        }
        EXPECT_EQ(FastLocalCoreMLRuntimeSupport::shouldShowExperimentalEngine(environment),
                  testCase.shown);
    }
}

} // namespace
} // namespace velmora
