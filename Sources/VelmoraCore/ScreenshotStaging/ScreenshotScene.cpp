/*
 * Converts staged scenes to and from their text names, with environment values normalised before
 * the shared lookup.
 */
#include "ScreenshotScene.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(ScreenshotScene scene) {
    switch (scene) {
    case ScreenshotScene::home:
        return QStringLiteral("home");
    case ScreenshotScene::library:
        return QStringLiteral("library");
    case ScreenshotScene::cleanup:
        return QStringLiteral("cleanup");
    case ScreenshotScene::meeting:
        return QStringLiteral("meeting");
    case ScreenshotScene::engines:
        return QStringLiteral("engines");
    }
    // The switch has no default, so compilers can warn when a new scene lacks a name. A value
    // outside the enum must never get here, since that is undefined behaviour.
    Q_UNREACHABLE();
    return {};
}

std::optional<ScreenshotScene> screenshotSceneFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allScreenshotScenes, rawValue);
}

std::optional<ScreenshotScene> screenshotSceneFromEnvValue(const std::optional<QString>& envValue) {
    if (!envValue) {
        return std::nullopt;
    }
    // " Library\n" becomes "library" and is found; a blank value becomes empty text and names no
    // scene.
    return screenshotSceneFromRawValue(envValue->trimmed().toLower());
}

} // namespace velmora
