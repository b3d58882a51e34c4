#pragma once

#include "VelmoraCore/FileTranscription/HistoryRetranscriptionLocalModelOption.h"
#include "VelmoraCore/FileTranscription/HistoryRetranscriptionTarget.h"
#include "VelmoraCore/Providers/CloudProvider.h"

#include <QList>
#include <QString>

#include <optional>

// Lists what one library item can be transcribed again with: the platform
// recognizer when available (never on Linux), the downloaded local Whisper
// models, then the models of each cloud provider with a stored key. Pure;
// reads no settings and touches no files.
namespace velmora::HistoryRetranscriptionTargetPlanner {

// The record was made by this backend and model: the record's backend equals
// the backend's display name ignoring case, and both model texts are absent
// or both present and equal once lower-cased (an empty model name is
// present).
bool matchesRecord(const QString& recordBackend, const std::optional<QString>& recordModelName,
                   HistoryRetranscriptionBackend candidateBackend,
                   const std::optional<QString>& candidateModelName);

// The platform recognizer first (when appleSpeechAvailable); then the local
// models, the active one first, the rest by display name in the user's
// locale ignoring case, ties in input order; then, per provider in the given
// order (a provider given twice counts twice), its models in the provider's
// order.
QList<HistoryRetranscriptionTarget>
targets(const QString& recordBackend, const std::optional<QString>& recordModelName,
        bool appleSpeechAvailable, const QList<HistoryRetranscriptionLocalModelOption>& localModels,
        const QList<CloudProvider>& cloudProvidersWithAPIKeys,
        const std::optional<QString>& activeLocalModelId);

} // namespace velmora::HistoryRetranscriptionTargetPlanner
