#pragma once

#include "Velmora/Design/VLColor.h"
#include "VelmoraCore/Presentation/Readiness/ReadinessDiagnosticTone.h"

#include <QColor>
#include <QString>

// How a readiness tone looks on the diagnostics page: ready in the success
// colour, attention in the warning colour, neutral in the brand colour.
namespace velmora::ReadinessToneStyle {

inline const QColor& color(ReadinessDiagnosticTone tone) {
    switch (tone) {
    case ReadinessDiagnosticTone::ready:
        return VLColor::success();
    case ReadinessDiagnosticTone::attention:
        return VLColor::warning();
    case ReadinessDiagnosticTone::neutral:
        break;
    }
    return VLColor::primary();
}

// The summary card's symbol for the tone.
inline QString summarySymbol(ReadinessDiagnosticTone tone) {
    switch (tone) {
    case ReadinessDiagnosticTone::ready:
        return QStringLiteral("checkmark.seal.fill");
    case ReadinessDiagnosticTone::attention:
        return QStringLiteral("exclamationmark.triangle.fill");
    case ReadinessDiagnosticTone::neutral:
        break;
    }
    return QStringLiteral("info.circle.fill");
}

} // namespace velmora::ReadinessToneStyle
