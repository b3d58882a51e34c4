#pragma once

#include "VelmoraCore/Presentation/Readiness/ReadinessDiagnosticDestination.h"
#include "VelmoraCore/Presentation/Readiness/ReadinessDiagnosticTone.h"

#include <QString>

#include <optional>

namespace velmora {

// One row of the readiness report.
struct ReadinessDiagnosticItem {
    QString title;
    QString value;
    QString detail;
    // A symbol image's name.
    QString iconName;
    ReadinessDiagnosticTone tone = ReadinessDiagnosticTone::neutral;
    std::optional<QString> actionTitle;
    std::optional<ReadinessDiagnosticDestination> actionDestination;

    bool operator==(const ReadinessDiagnosticItem&) const = default;
};

} // namespace velmora
