#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// The style the Smart mode takes on for the kind of application it writes
// into.
enum class AppContextProfile {
    professional,
    casual,
    technical,
};

inline constexpr std::array allAppContextProfiles{
    AppContextProfile::professional,
    AppContextProfile::casual,
    AppContextProfile::technical,
};

QString toRawValue(AppContextProfile profile);
std::optional<AppContextProfile> appContextProfileFromRawValue(const QString& rawValue);

// "Professional", "Casual", "Technical".
QString title(AppContextProfile profile);
// The one-sentence style instruction added to the system prompt.
QString instructions(AppContextProfile profile);

} // namespace velmora
