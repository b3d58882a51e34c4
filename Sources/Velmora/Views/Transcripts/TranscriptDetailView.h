#pragma once

#include "VelmoraCore/FileTranscription/HistoryRetranscriptionTarget.h"
#include "VelmoraCore/Library/Exports/TranscriptExportFormat.h"
#include "VelmoraCore/Library/Records/TranscriptionRecord.h"
#include "VelmoraCore/Presentation/RecordingFailure.h"
#include "VelmoraCore/Support/LocalizedDateFormatter.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QDialog>
#include <QList>

#include <functional>

class QPushButton;

namespace velmora {

class CopyFeedbackController;

// The read-only sheet of one library record: its date, metadata, quality
// warning, for a failed record what went wrong (the sentence, the button to
// its fix and the error's own words), full text (and the text before the language-model rewrite),
// and an action bar. Every action calls a closure of the workspace; the sheet changes nothing
// itself.
class TranscriptDetailView : public QDialog {
    Q_OBJECT

public:
    struct Inputs {
        TranscriptionRecord record;
        bool canRevealAudio = false;
        bool isRetranscribing = false;
        QList<HistoryRetranscriptionTarget> retranscriptionTargets;
    };
    struct Actions {
        std::function<void()> onCopy;
        std::function<void(TranscriptExportFormat)> onExport;
        std::function<void()> onEdit;
        std::function<void(const HistoryRetranscriptionTarget&)> onRetranscribe;
        std::function<void()> onToggleFavorite;
        std::function<void()> onRevealAudio;
        std::function<void()> onDelete;
        std::function<void()> onClose;
        // The button of a failed record's failure.
        std::function<void(const RecordingRecoveryAction&)> onRecoveryAction;
    };

    static constexpr QSize fixedSheetSize{640, 560};

    TranscriptDetailView(Inputs inputs, Actions actions, LocalizedDateFormatter dates,
                         ContinuousClock& clock, QWidget* parent = nullptr);
    ~TranscriptDetailView() override;

    const Inputs& inputs() const { return inputs_; }
    // Shows the record as it is now; the copy feedback and the disclosure
    // keep their state.
    void setInputs(Inputs inputs);
    const CopyFeedbackController& copyFeedback() const { return *copyFeedback_; }

private:
    void rebuild();
    QWidget* buildHeader(QWidget* parent);
    QWidget* buildBody(QWidget* parent);
    QWidget* buildFailure(const RecordingFailure& failure, QWidget* parent);
    QWidget* buildActionBar(QWidget* parent);
    void call(const std::function<void()>& action) const;

    Inputs inputs_;
    const Actions actions_;
    const LocalizedDateFormatter dates_;
    CopyFeedbackController* copyFeedback_;
    QWidget* content_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    bool showOriginalTranscription_ = false;
};

} // namespace velmora
