/*
 * Maps channel selections to their raw texts and back. The way back compares with what toRawValue
 * returns, so the texts stand in one place and both directions agree.
 */
#include "TranscriptionAudioChannelSelection.h"

namespace velmora {

QString toRawValue(TranscriptionAudioChannelSelection selection) {
    switch (selection) {
    case TranscriptionAudioChannelSelection::standardMonoMix:
        return QStringLiteral("standardMonoMix");
    case TranscriptionAudioChannelSelection::left:
        return QStringLiteral("left");
    case TranscriptionAudioChannelSelection::right:
        return QStringLiteral("right");
    case TranscriptionAudioChannelSelection::dominantActiveChannel:
        return QStringLiteral("dominantActiveChannel");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<TranscriptionAudioChannelSelection>
transcriptionAudioChannelSelectionFromRawValue(const QString& rawValue) {
    // Searches the listed selections only: an enumerator left out of that array would have a text
    // but never be found by it.
    for (const auto selection : allTranscriptionAudioChannelSelections) {
        if (toRawValue(selection) == rawValue) {
            return selection;
        }
    }
    return std::nullopt;
}

} // namespace velmora
