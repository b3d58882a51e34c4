/*
 * Maps each Smart-mode style to three fixed texts: the raw value used for storage and lookup, the
 * title shown to people, and the style sentence for the prompt. The functions share no state, and
 * a new profile needs a case in all three switches as well as an entry in allAppContextProfiles.
 */
#include "AppContextProfile.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(AppContextProfile profile) {
    switch (profile) {
    case AppContextProfile::professional:
        return QStringLiteral("professional");
    case AppContextProfile::casual:
        return QStringLiteral("casual");
    case AppContextProfile::technical:
        return QStringLiteral("technical");
    }
    // Each enumerator has returned by now. With no default label, a compiler can warn about an
    // unhandled new profile; a value outside the enum must not get here, since reaching this macro
    // is undefined behaviour.
    Q_UNREACHABLE();
    return {};
}

std::optional<AppContextProfile> appContextProfileFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allAppContextProfiles, rawValue);
}

QString title(AppContextProfile profile) {
    switch (profile) {
    case AppContextProfile::professional:
        return QStringLiteral("Professional");
    case AppContextProfile::casual:
        return QStringLiteral("Casual");
    case AppContextProfile::technical:
        return QStringLiteral("Technical");
    }
    Q_UNREACHABLE();
    return {};
}

QString instructions(AppContextProfile profile) {
    switch (profile) {
    case AppContextProfile::professional:
        return QStringLiteral("Prefer polished business-friendly phrasing, clear sentence "
                              "structure, and a composed tone.");
    case AppContextProfile::casual:
        return QStringLiteral(
            "Keep the wording conversational, relaxed, and brief without sounding stiff.");
    case AppContextProfile::technical:
        return QStringLiteral("Preserve code terms exactly, prefer technical precision, and keep "
                              "formatting friendly for developer tools.");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
