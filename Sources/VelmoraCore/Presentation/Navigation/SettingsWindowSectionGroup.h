#pragma once

#include <QString>

namespace velmora {

// One group of sections that a settings tab shows.
struct SettingsWindowSectionGroup {
    // Stable, lower-case words joined by hyphens ("setup-health").
    QString id;
    QString title;
    QString subtitle;
    // A symbol image's name.
    QString icon;

    bool operator==(const SettingsWindowSectionGroup&) const = default;
};

} // namespace velmora
