#pragma once

#include "Velmora/Design/VLTintedPanel.h"
#include "Velmora/Models/TranscriptImportProgress.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QDateTime>

#include <functional>

namespace velmora {

class VLLabel;
class VLSymbolLabel;

// The running file import: its file, its stage and the time since it
// started, redrawn every second while the card exists. It offers no control.
class TranscriptImportProgressCard : public VLTintedPanel {
    Q_OBJECT

public:
    TranscriptImportProgressCard(TranscriptImportProgress progress, std::function<QDateTime()> now,
                                 ContinuousClock& clock, QWidget* parent = nullptr);

    const TranscriptImportProgress& progress() const { return progress_; }
    void setProgress(TranscriptImportProgress progress);

private:
    void redraw();

    TranscriptImportProgress progress_;
    const std::function<QDateTime()> now_;
    ContinuousClock& clock_;
    VLSymbolLabel* title_;
    VLLabel* detail_;
    DelayedMainActorTask::Handle tick_;
};

} // namespace velmora
