#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// The scene a staged run presents for the product's screenshots.
enum class ScreenshotScene {
    home,
    library,
    cleanup,
    meeting,
    engines,
};

inline constexpr std::array allScreenshotScenes{
    ScreenshotScene::home,    ScreenshotScene::library, ScreenshotScene::cleanup,
    ScreenshotScene::meeting, ScreenshotScene::engines,
};

QString toRawValue(ScreenshotScene scene);
std::optional<ScreenshotScene> screenshotSceneFromRawValue(const QString& rawValue);
// The scene an environment value names, after trimming and lower-casing;
// none for a missing value or any other name.
std::optional<ScreenshotScene> screenshotSceneFromEnvValue(const std::optional<QString>& envValue);

} // namespace velmora
