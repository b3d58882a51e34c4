#pragma once

#include "VelmoraCore/Presentation/Readiness/ReadinessDiagnosticItem.h"
#include "VelmoraCore/Presentation/Readiness/ReadinessDiagnosticTone.h"

#include <QList>
#include <QString>

namespace velmora {

// The readiness report of the diagnostics page: a headline and the rows
// below it.
struct ReadinessDiagnosticsSummary {
    QString headline;
    QString detail;
    ReadinessDiagnosticTone tone = ReadinessDiagnosticTone::ready;
    // The rows of both lists whose tone is attention.
    int attentionCount = 0;
    // Microphone, Global Hotkey, Insert, Engine, Output, AI.
    QList<ReadinessDiagnosticItem> setupItems;
    // Model Memory, Storage, App Identity.
    QList<ReadinessDiagnosticItem> runtimeItems;

    // The setup rows followed by the runtime rows.
    QList<ReadinessDiagnosticItem> allItems() const { return setupItems + runtimeItems; }

    bool operator==(const ReadinessDiagnosticsSummary&) const = default;
};

} // namespace velmora
