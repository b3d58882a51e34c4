/*
 * Turns the workflow's current inputs into the subtitle, symbol and colour the pill shows. The
 * three are chosen separately: the subtitle by precedence, the symbol by phase and the colour by
 * isEnhancing alone. No state is kept between calls.
 */
#include "RecordingPillProcessingStatus.h"

#include "Velmora/Design/VLColor.h"

namespace velmora {

namespace {

// The stage is the label again, perhaps with an ellipsis after it.
bool repeatsLabel(const QString& stage, const QString& label) {
    // With the label "Transcribing", the stage " transcribing... " is trimmed, loses its three
    // dots and then matches without regard to case.
    QString words = stage.trimmed();
    for (const QString& ellipsis : {QString(QChar(0x2026)), QStringLiteral("...")}) {
        if (words.endsWith(ellipsis)) {
            words.chop(ellipsis.size());
        }
    }
    // An empty label never counts as repeated, so the stage is kept.
    return !label.isEmpty() && words.trimmed().compare(label.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

QString RecordingPillProcessingStatus::closingAudioCaptureSubtitle() {
    return QStringLiteral("Closing audio capture");
}

QString RecordingPillProcessingStatus::defaultSubtitle() {
    return QStringLiteral("Processing audio");
}

RecordingPillProcessingStatus RecordingPillProcessingStatus::make(const Inputs& inputs) {
    RecordingPillProcessingStatus status;
    // The first match wins: a stop request hides a fallback notice, and a notice hides the stage.
    if (inputs.stopRequested) {
        status.subtitle = closingAudioCaptureSubtitle();
    } else if (inputs.engineFallbackNotice) {
        status.subtitle = *inputs.engineFallbackNotice;
    } else if (inputs.processingStage && !repeatsLabel(*inputs.processingStage, inputs.label)) {
        status.subtitle = *inputs.processingStage;
    } else {
        status.subtitle = defaultSubtitle();
    }
    switch (inputs.phase) {
    case RecordingPillPhase::finishingRecording:
        status.indicatorSymbol = QStringLiteral("stop.circle");
        break;
    case RecordingPillPhase::polishing:
        status.indicatorSymbol = QStringLiteral("wand.and.stars");
        break;
    default:
        status.indicatorSymbol = QStringLiteral("waveform.and.magnifyingglass");
        break;
    }
    status.indicatorColor = inputs.isEnhancing ? VLColor::accent() : VLColor::processingBlue();
    return status;
}

} // namespace velmora
