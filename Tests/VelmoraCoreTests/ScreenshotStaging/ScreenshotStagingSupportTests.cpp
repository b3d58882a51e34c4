/*
 * Feeds one environment variable at a time to the staging readers and compares the switch, scene
 * and window size they return with tables of accepted and refused text. Refused text turns the
 * switch off, gives no scene, or leaves the window at 1440 by 900. The last test sets real process
 * variables and calls the same three readers without an argument.
 */
#include "Support/ScopedEnvironmentVariable.h"
#include "VelmoraCore/ScreenshotStaging/ScreenshotStagingSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using ScreenshotStagingSupport::WindowSize;

// The result holds this one variable, so the process environment of the test run can't change an
// outcome.
QProcessEnvironment environmentWith(const QString& name, const QString& value) {
    QProcessEnvironment environment;
    environment.insert(name, value);
    return environment;
}

TEST(ScreenshotStagingSupportTests, StagingIsOnlyForClearYesValues) {
    // Outer white space and case are ignored, but the rest must match as a whole: " Yes " turns
    // staging on, while "y" and "enabled" leave it off.
    const std::pair<QString, bool> cases[] = {
        {"1", true},    {"true", true}, {" Yes ", true},    {"ON\n", true},
        {"TRUE", true}, {"2", false},   {"enabled", false}, {"", false},
        {"0", false},   {"y", false},   {"no", false},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(ScreenshotStagingSupport::isEnabled(
                      environmentWith(ScreenshotStagingSupport::enabledEnvironmentKey, value)),
                  expected)
            << value.toStdString();
    }
    EXPECT_FALSE(ScreenshotStagingSupport::isEnabled(QProcessEnvironment()));
    // An accepted value under another key must not turn staging on.
    EXPECT_FALSE(ScreenshotStagingSupport::isEnabled(
        environmentWith(ScreenshotStagingSupport::sceneEnvironmentKey, "1")));
}

TEST(ScreenshotStagingSupportTests, ScenesMatchTheirNamesInAnyCase) {
    // The whole trimmed text has to be a scene name, so "meetings" isn't taken for "meeting".
    const std::pair<QString, std::optional<ScreenshotScene>> cases[] = {
        {"Cleanup", ScreenshotScene::cleanup},
        {" home\n", ScreenshotScene::home},
        {"LIBRARY", ScreenshotScene::library},
        {"meeting", ScreenshotScene::meeting},
        {"engines", ScreenshotScene::engines},
        {"meetings", std::nullopt},
        {"", std::nullopt},
        {"clean up", std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(ScreenshotStagingSupport::currentScene(
                      environmentWith(ScreenshotStagingSupport::sceneEnvironmentKey, value)),
                  expected)
            << value.toStdString();
    }
    EXPECT_EQ(ScreenshotStagingSupport::currentScene(QProcessEnvironment()), std::nullopt);
    EXPECT_EQ(screenshotSceneFromEnvValue(std::nullopt), std::nullopt);
}

TEST(ScreenshotStagingSupportTests, AWindowSizeIsTwoPositiveNumbersSplitAtTheFirstX) {
    // "1440x900x2" splits into "1440" and "900x2", and the second piece is no number. "x900"
    // leaves just one piece. Space is dropped around the whole text but not beside the separator,
    // and zero, negative, infinite and NaN sizes are refused although some of them parse as
    // numbers.
    const std::pair<QString, std::optional<WindowSize>> cases[] = {
        {"1440x900", WindowSize{1440, 900}},
        {" 1280X800 ", WindowSize{1280, 800}},
        {"1024.5x768", WindowSize{1024.5, 768}},
        {"+800x600", WindowSize{800, 600}},
        // A leading separator leaves no piece before it.
        {"x1280x800", WindowSize{1280, 800}},
        {"1440x900x2", std::nullopt},
        {"800xx600", std::nullopt},
        {"0x900", std::nullopt},
        {"-10x10", std::nullopt},
        {"wide", std::nullopt},
        {"1440x", std::nullopt},
        {"x900", std::nullopt},
        {"1440 x 900", std::nullopt},
        {"1,440x900", std::nullopt},
        {"infx900", std::nullopt},
        {"nanxnan", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(WindowSize::fromEnvValue(value), expected) << value.toStdString();
    }
    EXPECT_EQ(WindowSize::fromEnvValue(std::nullopt), std::nullopt);
}

TEST(ScreenshotStagingSupportTests, AMissingOrInvalidWindowSizeFallsBackToTheDefault) {
    const auto sizeFor = [](const QString& value) {
        return ScreenshotStagingSupport::windowSize(
            environmentWith(ScreenshotStagingSupport::windowEnvironmentKey, value));
    };
    EXPECT_EQ(sizeFor("1280x800"), (WindowSize{1280, 800}));
    // Zero parses but isn't positive, so it ends at the same default as text without numbers.
    EXPECT_EQ(sizeFor("0x900"), (WindowSize{1440, 900}));
    EXPECT_EQ(sizeFor("wide"), (WindowSize{1440, 900}));
    EXPECT_EQ(ScreenshotStagingSupport::windowSize(QProcessEnvironment()), (WindowSize{1440, 900}));
}

TEST(ScreenshotStagingSupportTests, TheRealProcessEnvironmentIsReadByDefault) {
    // The three guards are named locals so that they stay in scope while the calls below read the
    // process environment.
    const dantrel::test::ScopedEnvironmentVariable staging("DANTREL_SCREENSHOT_STAGING", "yes");
    const dantrel::test::ScopedEnvironmentVariable scene("DANTREL_SCREENSHOT_SCENE", "engines");
    const dantrel::test::ScopedEnvironmentVariable window("DANTREL_SCREENSHOT_WINDOW", "1280x800");
    EXPECT_TRUE(ScreenshotStagingSupport::isEnabled());
    EXPECT_EQ(ScreenshotStagingSupport::currentScene(), ScreenshotScene::engines);
    EXPECT_EQ(ScreenshotStagingSupport::windowSize(), (WindowSize{1280, 800}));
}

} // namespace
} // namespace velmora
