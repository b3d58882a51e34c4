#pragma once

#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Enhancement/Presentation/ActiveModeDescription.h"
#include "VelmoraCore/Presentation/Readiness/WorkspaceReadiness.h"
#include "VelmoraCore/Presentation/WorkspaceOutputDestination.h"
#include "VelmoraCore/Providers/AIProvider.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// The readiness spelt out in four lines (engine, fallback, output, mode) and
// one blocker sentence.
struct WorkspaceSetupSummary {
    struct Item {
        QString title;
        QString value;
        QString detail;
        bool needsAttention = false;

        bool operator==(const Item&) const = default;
    };

    struct Inputs {
        WorkspaceReadiness readiness;
        TranscriptionBackend selectedBackend = TranscriptionBackend::whisperLocal;
        // The local model's display name.
        std::optional<QString> localModelName;
        std::optional<QString> cloudModelName;
        ActiveModeDescription activeMode;
        // The language-model provider the active mode resolves to.
        std::optional<AIProvider> resolvedAIProvider;
        bool isAIProviderReady = false;
        WorkspaceOutputDestination outputDestination = WorkspaceOutputDestination::pasteAtCursor();
        // The engine used when the selected cloud engine fails.
        QString fallbackBackendLabel;
    };

    // "Engine", "Fallback", "Output", "Mode", in this order.
    QList<Item> items;
    // The readiness headline when not ready; the optional upgrades when ready
    // without all of them; none otherwise.
    std::optional<QString> blockerSummary;

    static WorkspaceSetupSummary evaluate(const Inputs& inputs);

    bool operator==(const WorkspaceSetupSummary&) const = default;
};

} // namespace velmora
