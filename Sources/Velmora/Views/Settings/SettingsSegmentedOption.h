#pragma once

#include <QString>

namespace velmora {

// One choice of a segmented settings row: the value stored while it is
// chosen (also its identity within the row) and the label shown.
struct SettingsSegmentedOption {
    QString value;
    QString label;

    bool operator==(const SettingsSegmentedOption&) const = default;
};

} // namespace velmora
