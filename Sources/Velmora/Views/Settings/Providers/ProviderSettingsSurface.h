#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// The two groups of outside providers the AI providers page sets up, one
// shown at a time; the page remembers the chosen one by its raw value.
enum class ProviderSettingsSurface {
    enhancement,
    cloudDictation,
};

// The preference that holds the chosen surface's raw value.
inline constexpr QLatin1StringView providerSettingsSurfaceKey{"providerSettingsSurface"};

inline constexpr std::array allProviderSettingsSurfaces{
    ProviderSettingsSurface::enhancement,
    ProviderSettingsSurface::cloudDictation,
};

QString toRawValue(ProviderSettingsSurface surface);
std::optional<ProviderSettingsSurface> providerSettingsSurfaceFromRawValue(const QString& rawValue);
// The surface a stored value shows: Enhancement for any value that names
// none.
ProviderSettingsSurface resolvedProviderSettingsSurface(const QString& rawValue);

// The segment label: "Enhancement", "Cloud Dictation".
QString title(ProviderSettingsSurface surface);
// What the surface is for, naming the product.
QString subtitle(ProviderSettingsSurface surface);

} // namespace velmora
