#pragma once

#include "VelmoraCore/ScreenshotStaging/ScreenshotScene.h"

#include <QProcessEnvironment>
#include <QString>

#include <optional>

// Whether the running program stages its own screenshots, which scene it
// presents and at what window size, read from the process environment.
namespace velmora::ScreenshotStagingSupport {

inline const QString enabledEnvironmentKey = QStringLiteral("DANTREL_SCREENSHOT_STAGING");
inline const QString sceneEnvironmentKey = QStringLiteral("DANTREL_SCREENSHOT_SCENE");
inline const QString windowEnvironmentKey = QStringLiteral("DANTREL_SCREENSHOT_WINDOW");

// A window size in points.
struct WindowSize {
    double width = 0;
    double height = 0;

    // "<width>x<height>" in any case, with blanks around it, both decimal
    // numbers greater than 0 ("1440x900", " 1280X800 "); none otherwise.
    static std::optional<WindowSize> fromEnvValue(const std::optional<QString>& envValue);

    bool operator==(const WindowSize&) const = default;
};

inline constexpr WindowSize defaultWindowSize{1440, 900};

// Staging is on when the variable holds "1", "true", "yes" or "on", in any
// case and with blanks around it.
bool isEnabled(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
std::optional<ScreenshotScene>
currentScene(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
// The size the variable gives, or defaultWindowSize when it is missing or
// not a valid size.
WindowSize
windowSize(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

} // namespace velmora::ScreenshotStagingSupport
