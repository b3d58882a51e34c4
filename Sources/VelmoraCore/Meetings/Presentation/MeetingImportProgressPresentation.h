#pragma once

#include <QString>

namespace velmora {

// The texts and symbol of the status card of a running meeting import.
struct MeetingImportProgressPresentation {
    QString title;
    QString detail;
    // A symbol name of the design system's table.
    QString symbolName;
    // The import has run so long that it looks stuck.
    bool isStale = false;

    bool operator==(const MeetingImportProgressPresentation&) const = default;
};

} // namespace velmora
