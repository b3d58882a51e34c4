#pragma once

#include "RecordingPillPhase.h"

#include <QColor>
#include <QString>

#include <optional>

namespace velmora {

// What the pill says while a dictation is processed, in both styles: the
// one-line explanation under the label and the symbol of the phase with its
// colour.
struct RecordingPillProcessingStatus {
    QString subtitle;
    QString indicatorSymbol;
    QColor indicatorColor;

    bool operator==(const RecordingPillProcessingStatus&) const = default;

    struct Inputs {
        RecordingPillPhase phase = RecordingPillPhase::transcribing;
        bool stopRequested = false;
        std::optional<QString> engineFallbackNotice;
        std::optional<QString> processingStage;
        bool isEnhancing = false;
        // The phase's label the subtitle stands under ("Transcribing").
        QString label{};
    };

    // A stage that only says the label again ("Transcribing…" under
    // "Transcribing") explains nothing: the default subtitle stands in.
    static RecordingPillProcessingStatus make(const Inputs& inputs);

    // The subtitle once the user asked to stop, whatever the workflow says.
    static QString closingAudioCaptureSubtitle();
    static QString defaultSubtitle();
};

} // namespace velmora
