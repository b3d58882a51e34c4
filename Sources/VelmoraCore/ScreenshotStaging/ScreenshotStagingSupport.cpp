/*
 * Reads the staging switches from an environment passed in by the caller. Each reader goes through
 * variable(), which keeps an unset name apart from an empty value, and then parses the text itself
 * or hands it to the scene parser. A window size that fails any check falls back as a whole, so a
 * valid width is never paired with the default height.
 */
#include "ScreenshotStagingSupport.h"

#include <QByteArray>

#include <charconv>
#include <cmath>

namespace velmora::ScreenshotStagingSupport {

namespace {

std::optional<QString> variable(const QProcessEnvironment& environment, const QString& name) {
    if (!environment.contains(name)) {
        return std::nullopt;
    }
    return environment.value(name);
}

// A decimal number greater than 0 written alone, without blanks or group
// separators ("900", "+900", "1280.5", "1e3").
std::optional<double> positiveDimension(QStringView text) {
    QByteArray digits = text.toLatin1();
    // std::from_chars accepts no leading plus, so one is dropped here; "++900" still fails, as its
    // second plus remains.
    if (digits.startsWith('+')) {
        digits.remove(0, 1);
    }
    double value = 0;
    const char* const end = digits.constData() + digits.size();
    const auto [parsedEnd, error] = std::from_chars(digits.constData(), end, value);
    // Trailing characters leave parsedEnd short of end, which refuses "900px". from_chars also
    // reads "inf" and "nan", hence the finite check.
    if (error != std::errc() || parsedEnd != end || !std::isfinite(value) || !(value > 0)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<WindowSize> WindowSize::fromEnvValue(const std::optional<QString>& envValue) {
    if (!envValue) {
        return std::nullopt;
    }
    const QString text = envValue->trimmed().toLower();
    // Split once, at the first "x" that ends a non-empty piece: leading
    // separators give no piece, and whatever follows the split stays whole.
    qsizetype widthStart = 0;
    while (widthStart < text.size() && text[widthStart] == u'x') {
        ++widthStart;
    }
    // For "x1440x900" widthStart is 1 and separator is 5, giving "1440" and "900". "1440x900x2"
    // leaves "900x2" as the height, which positiveDimension refuses.
    const qsizetype separator = text.indexOf(u'x', widthStart);
    if (separator < 0 || separator + 1 >= text.size()) {
        return std::nullopt;
    }
    const std::optional<double> width =
        positiveDimension(QStringView(text).sliced(widthStart, separator - widthStart));
    const std::optional<double> height = positiveDimension(QStringView(text).sliced(separator + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    return WindowSize{*width, *height};
}

bool isEnabled(const QProcessEnvironment& environment) {
    const std::optional<QString> value = variable(environment, enabledEnvironmentKey);
    if (!value) {
        return false;
    }
    const QString normalized = value->trimmed().toLower();
    return normalized == u"1" || normalized == u"true" || normalized == u"yes" ||
           normalized == u"on";
}

std::optional<ScreenshotScene> currentScene(const QProcessEnvironment& environment) {
    return screenshotSceneFromEnvValue(variable(environment, sceneEnvironmentKey));
}

WindowSize windowSize(const QProcessEnvironment& environment) {
    return WindowSize::fromEnvValue(variable(environment, windowEnvironmentKey))
        .value_or(defaultWindowSize);
}

} // namespace velmora::ScreenshotStagingSupport
