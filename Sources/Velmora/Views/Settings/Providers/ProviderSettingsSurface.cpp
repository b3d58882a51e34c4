/*
 * Maps the provider groups to the strings they are stored under and to the words the page shows
 * for them. Reading a stored string takes two steps: a lookup that may find nothing, then a
 * fallback that turns nothing into a surface.
 */
#include "ProviderSettingsSurface.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

// The preference holds these strings, so they are data and not labels: renaming one would orphan
// values already saved.
QString toRawValue(ProviderSettingsSurface surface) {
    switch (surface) {
    case ProviderSettingsSurface::enhancement:
        return QStringLiteral("enhancement");
    case ProviderSettingsSurface::cloudDictation:
        return QStringLiteral("cloudDictation");
    }
    // Every enumerator returns above, and without a default the compiler can warn when a new one
    // lacks its case.
    Q_UNREACHABLE();
    return {};
}

std::optional<ProviderSettingsSurface>
providerSettingsSurfaceFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allProviderSettingsSurfaces, rawValue);
}

ProviderSettingsSurface resolvedProviderSettingsSurface(const QString& rawValue) {
    // "cloudDictation" gives cloudDictation, while a string such as "other" finds nothing and
    // gives enhancement.
    return providerSettingsSurfaceFromRawValue(rawValue).value_or(
        ProviderSettingsSurface::enhancement);
}

QString title(ProviderSettingsSurface surface) {
    switch (surface) {
    case ProviderSettingsSurface::enhancement:
        return QStringLiteral("Enhancement");
    case ProviderSettingsSurface::cloudDictation:
        return QStringLiteral("Cloud Dictation");
    }
    Q_UNREACHABLE();
    return {};
}

QString subtitle(ProviderSettingsSurface surface) {
    switch (surface) {
    case ProviderSettingsSurface::enhancement:
        return QStringLiteral("Choose how ") + AppBranding::displayName +
               QStringLiteral(" cleans up, formats, and rewrites text after transcription.");
    case ProviderSettingsSurface::cloudDictation:
        return QStringLiteral("Optional provider setup for manual cloud transcription. ") +
               AppBranding::displayName +
               QStringLiteral(" only sends audio after you add a key and consent for that "
                              "provider.");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
