#pragma once

#include "Velmora/Design/VLSpacing.h"
#include "VelmoraCore/FileTranscription/HistoryRetranscriptionTarget.h"
#include "VelmoraCore/Library/Exports/TranscriptExportFormat.h"
#include "VelmoraCore/Library/Records/TranscriptionRecord.h"
#include "VelmoraCore/Presentation/RecordingRecoveryAction.h"
#include "VelmoraCore/Support/LocalizedDateFormatter.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QMenu;

namespace velmora {

class VLTintedPanel;

// One record of the Transcripts list: its preview, a metadata line and the
// revision note (for a failed record, what went wrong and the button that
// leads to its fix), and at its end either the re-transcription progress or,
// while hovered or selected, a small bar of actions. Clicking the row
// selects it; its context menu offers every record action. The row changes
// nothing itself: every control calls one of its actions.
class HistoryRow : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        TranscriptionRecord record;
        bool isSelected = false;
        bool canPlayAudio = false;
        bool isPlaying = false;
        bool isRetranscribing = false;
        QList<HistoryRetranscriptionTarget> retranscriptionTargets;
    };
    struct Actions {
        std::function<void()> onSelect;
        std::function<void()> onView;
        std::function<void()> onCopy;
        std::function<void(TranscriptExportFormat)> onExport;
        std::function<void()> onEdit;
        std::function<void()> onDelete;
        std::function<void()> onToggleFavorite;
        std::function<void()> onTogglePlayback;
        std::function<void(const HistoryRetranscriptionTarget&)> onRetranscribe;
        std::function<void()> onRevealAudio;
        // The button of a failed record's failure: leads to where its cause
        // is fixed.
        std::function<void(const RecordingRecoveryAction&)> onRecoveryAction;
    };

    HistoryRow(Inputs inputs, Actions actions, const LocalizedDateFormatter& dates,
               ContinuousClock& clock, QWidget* parent = nullptr);
    ~HistoryRow() override;

    const Inputs& inputs() const { return inputs_; }
    bool isHovered() const { return hovered_; }
    // The trailing action bar shows (hovered or selected, not retranscribing).
    bool showsActionBar() const;
    // The context menu as the row offers it now.
    std::unique_ptr<QMenu> contextMenu();

    // The height of a row for `record` laid out `width` wide.
    static int preferredHeight(const TranscriptionRecord& record, int width);
    // The same, the width of its preview text in one line told by
    // previewAdvance (see HistoryRowHeights).
    using PreviewAdvance = std::function<int(const QString& preview)>;
    static int preferredHeight(const TranscriptionRecord& record, int width,
                               const PreviewAdvance& advanceOf);
    // The width of a preview text in one line, in the preview's font.
    static int previewAdvance(const QString& preview);
    // How far a row's text (and a day's title) sits inside the row's
    // highlight, on either side. The list reaches this far past the
    // workspace's content edges, so its text starts where the heading,
    // the search field and the chips start.
    static constexpr int horizontalPadding = VLSpacing::small;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QWidget* buildTextColumn(const LocalizedDateFormatter& dates);
    QWidget* buildMetadataLine(const LocalizedDateFormatter& dates);
    QWidget* buildRevisionLine(QWidget* parent);
    QWidget* buildRetranscribingIndicator();
    QWidget* buildActionBar(ContinuousClock& clock);
    void updateTrailingArea();
    void updateBackground();
    bool hasText() const;
    bool isRetryableFailure() const;
    void call(const std::function<void()>& action) const;

    const Inputs inputs_;
    const Actions actions_;
    VLTintedPanel* background_;
    QWidget* retranscribing_ = nullptr;
    QWidget* actionBar_ = nullptr;
    bool hovered_ = false;
};

} // namespace velmora
