#pragma once

#include <QFont>

namespace velmora {

// Letter spacing in logical pixels. Section headers use 0.5 on text set in
// upper case (see VLSectionHeader).
struct VLTracking {
    double value = 0;

    static constexpr double sectionHeader = 0.5;

    // `font` with this letter spacing added.
    QFont applied(QFont font) const;

    bool operator==(const VLTracking&) const = default;
};

} // namespace velmora
