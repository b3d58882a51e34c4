#pragma once

#include <QString>

#include <optional>

namespace velmora {

// An application as the application picker lists it.
struct RunningAppRecord {
    QString bundleId;
    QString name;
    // An icon-theme name or an absolute image path; none without an icon.
    std::optional<QString> icon;

    bool operator==(const RunningAppRecord&) const = default;
};

} // namespace velmora
