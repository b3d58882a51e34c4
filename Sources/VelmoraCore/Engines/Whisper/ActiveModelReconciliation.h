#pragma once

#include "VelmoraCore/Engines/Selection/SystemCapabilityProfile.h"
#include "VelmoraCore/Engines/Whisper/WhisperModel.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

// Decides what becomes of the user's active Whisper model when model files
// come and go: it stays, the best downloaded model replaces it, or it is
// forgotten.
namespace velmora::ActiveModelReconciliation {

struct Outcome {
    enum class Kind {
        // Make `model` the active one.
        select,
        // Leave the active identifier as it is.
        keep,
        // Forget the active identifier.
        clear,
    };

    Kind kind = Kind::keep;
    // The model to select; set for select only.
    std::optional<WhisperModel> model{};

    bool operator==(const Outcome&) const = default;

    static Outcome select(WhisperModel model) { return {Kind::select, std::move(model)}; }
    static Outcome keep() { return {Kind::keep, std::nullopt}; }
    static Outcome clear() { return {Kind::clear, std::nullopt}; }
};

// downloadedModels is in catalogue order; inFlightDownloadIds are the models
// whose download is running. An active model that is downloaded or still
// downloading is kept; otherwise, with nothing downloaded, it is cleared, and
// else replaced by its quality profile's first downloaded model, or by the
// most accurate downloaded one. Without an active model, the first downloaded
// model of the profile holding this machine's recommended upgrade is
// selected, else the most accurate one (and nothing downloaded keeps).
Outcome resolve(const std::optional<QString>& activeModelId,
                const QList<WhisperModel>& downloadedModels,
                const QSet<QString>& inFlightDownloadIds);
// The same for a given machine (only its memory matters).
Outcome resolve(const std::optional<QString>& activeModelId,
                const QList<WhisperModel>& downloadedModels,
                const QSet<QString>& inFlightDownloadIds, const SystemCapabilityProfile& machine);

} // namespace velmora::ActiveModelReconciliation
