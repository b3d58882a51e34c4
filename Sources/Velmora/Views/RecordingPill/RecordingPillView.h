#pragma once

#include "RecordingPillStatePresentation.h"
#include "Velmora/Models/RecordingState.h"
#include "VelmoraCore/Configuration/RecordingDisplay/RecordingDisplayMetrics.h"
#include "VelmoraCore/Configuration/RecordingDisplay/RecordingDisplayStyle.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QColor>
#include <QMessageBox>
#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QMenu;
class QStackedWidget;

namespace velmora {

class AppState;
class DantrelStateBeam;
class RecordingPillInlineStatus;
class RecordingPillPausedContent;
class RecordingPillRecordingContent;
class RecordingPillTimer;

// The recording pill: the dictation's state in a small rounded panel with
// a gradient, a sheen, a border in the colour of the state, the animated
// state beam and a soft shadow. It shows the content of the displayed
// state, tells its window how tall it wants to be, tracks the pointer for
// the automatic dismissal, offers a context menu, speaks its state to
// assistive technology, asks before a long recording is discarded and
// keeps the recording timer.
//
// The pill is drawn inside transparent margins (the bleeds) that leave room
// for the shadow and the beam; the widget's own height follows the window.
class RecordingPillView final : public QWidget {
    Q_OBJECT

public:
    struct Settings {
        ContinuousClock* clock = &ContinuousClock::shared();
        // The stored display style, read live ("panel" when empty).
        std::function<QString()> displayStyleRaw;
        // The stored recording limit in seconds, read live (0: none).
        std::function<double()> maxRecordingDuration;
        bool reduceMotion = false;
        // Receives the content height, raised to a whole pixel.
        std::function<void(double)> onContentHeightChange;
        std::function<void()> onOpenSettings;
        std::function<void()> onOpenHistory;
    };

    static constexpr double recordingHeightAnimationSeconds = 0.16;

    RecordingPillView(AppState& appState, Settings settings, QWidget* parent = nullptr);
    ~RecordingPillView() override;

    // Exactly "notch" is the notch style; every other text the panel style.
    static RecordingDisplayStyle styleFromRaw(const QString& raw);

    RecordingDisplayStyle style() const;
    bool isNotch() const { return style() == RecordingDisplayStyle::notch; }
    RecordingDisplayMetrics metrics() const;
    double cornerRadius() const;
    RecordingState displayedRecordingState() const;
    RecordingPillStatePresentation statePresentation() const;
    bool hasTextContent() const;
    double pillHeight() const;
    // The pill with its bleeds.
    double contentHeight() const;
    // The pill's rectangle and outline in this widget's coordinates.
    QRectF pillRect() const;
    QPainterPath pillShape() const;
    QColor borderColor() const;
    double shadowRadius() const { return isNotch() ? 8 : 12; }
    QString recordingAccessibilityValue() const;
    double maxRecordingDuration() const;
    QString timerText() const;
    bool isApproachingLimit() const;

    bool stopRequested() const { return stopRequested_; }
    bool isHovered() const { return isHovered_; }
    const RecordingPillTimer& timer() const { return *timer_; }
    // The content shown now (none while idle).
    QWidget* currentContent() const;
    RecordingPillInlineStatus* startingContent() const { return starting_; }
    RecordingPillRecordingContent* recordingContent() const { return recording_; }
    RecordingPillPausedContent* pausedContent() const { return paused_; }
    RecordingPillInlineStatus* processingContent() const { return processing_; }
    DantrelStateBeam* beam() const { return beam_; }

    // The context menu as it would open now.
    std::unique_ptr<QMenu> makeContextMenu();
    void copyLastTranscription();
    // The stop button's action: the pill shows the processing content at
    // once, then the shell stops the recording.
    void requestStop();
    // The "Discard Recording?" alert while it is open.
    QMessageBox* discardAlert() const { return discardAlert_; }
    QString discardMessage() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void handleStateChange(const RecordingState& state);
    void recordingStateChanged();
    void setHovered(bool hovered);
    void connectStreamingEngine();
    void updateCancelConfirmation();
    void refresh();
    void reportContentHeight();
    void installShortcuts();

    AppState& appState_;
    Settings settings_;
    std::unique_ptr<RecordingPillTimer> timer_;
    QStackedWidget* contents_;
    RecordingPillInlineStatus* starting_;
    RecordingPillRecordingContent* recording_;
    RecordingPillPausedContent* paused_;
    RecordingPillInlineStatus* processing_;
    DantrelStateBeam* beam_;
    QPointer<QMessageBox> discardAlert_;
    bool isHovered_ = false;
    bool stopRequested_ = false;
    double reportedHeight_ = 0;
};

} // namespace velmora
