#pragma once

#include <QString>

namespace velmora {

// A downloaded local Whisper model offered for re-transcription.
struct HistoryRetranscriptionLocalModelOption {
    // The model's catalogue identifier.
    QString id{};
    QString displayName{};

    bool operator==(const HistoryRetranscriptionLocalModelOption&) const = default;
};

} // namespace velmora
