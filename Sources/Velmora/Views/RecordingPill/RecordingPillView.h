#pragma once

#include "RecordingPillAccessibilityActions.h"
#include "RecordingPillProcessingStatus.h"
#include "RecordingPillStatePresentation.h"
#include "RecordingPillStyleContents.h"
#include "VelmoraCore/Dictation/RecordingState.h"
#include "VelmoraCore/Preferences/RecordingDisplayStyle.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowTab.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowSectionTarget.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowTab.h"
#include "VelmoraCore/Presentation/RecordingDisplay/RecordingDisplayMetrics.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QColor>
#include <QMessageBox>
#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QStackedWidget;

namespace velmora {

class AppState;
class DantrelStateBeam;
class RecordingPillInlineStatus;
class RecordingPillTimer;
class RecordingPillTranscriptActions;
struct RecordingRecoveryAction;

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
        // Must be handed in.
        ContinuousClock* clock = nullptr;
        // The stored display style, read live ("panel" when empty).
        std::function<QString()> displayStyleRaw;
        // The stored recording limit in seconds, read live (0: none).
        std::function<double()> maxRecordingDuration;
        bool reduceMotion = false;
        // Receives the content height, raised to a whole pixel.
        std::function<void(double)> onContentHeightChange;
        std::function<void()> onOpenSettings;
        std::function<void()> onOpenHistory;
        std::function<void(SettingsWindowTab, std::optional<SettingsWindowSectionTarget>)>
            onOpenSettingsTab;
        std::function<void(MainWindowTab)> onOpenMainTab;
        // Opens Dictation Settings at a Whisper model's row; a recovery that
        // names a model goes to onOpenSettingsTab when empty.
        std::function<void(const QString& modelId)> onOpenModelRow;
        // Shows a file in the file manager; required.
        std::function<void(const std::filesystem::path&)> revealFile;
    };

    static constexpr QLatin1StringView insertionActionTitle{"Insert transcription"};

    static constexpr double recordingHeightAnimationSeconds = 0.16;

    // A window's flags are given here, before its contents exist: set later,
    // they would style every content again.
    RecordingPillView(AppState& appState, Settings settings, QWidget* parent = nullptr,
                      Qt::WindowFlags flags = {});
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
    // A finished dictation with text: the pill grows to fit it.
    bool usesFittingPillHeight() const;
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
    // Each content is built when first asked for.
    RecordingPillRecordingContent* recordingContent() const { return panel_.recording.get(); }
    RecordingPillPausedContent* pausedContent() const { return panel_.paused.get(); }
    RecordingPillProcessingContent* processingContent() const { return panel_.processing.get(); }
    RecordingPillCompleteContent* completeContent() const { return panel_.complete.get(); }
    // The error content of the style shown now.
    RecordingPillErrorContent* errorContent() const;
    RecordingPillNotchRecordingContent* notchRecordingContent() const {
        return notch_.recording.get();
    }
    RecordingPillPausedContent* notchPausedContent() const { return notch_.paused.get(); }
    RecordingPillNotchProcessingContent* notchProcessingContent() const {
        return notch_.processing.get();
    }
    RecordingPillNotchCompleteContent* notchCompleteContent() const {
        return notch_.complete.get();
    }
    RecordingPillTranscriptActions& transcriptActions() const { return *transcriptActions_; }
    DantrelStateBeam* beam() const { return beam_; }

    // The context menu as it would open now.
    std::unique_ptr<QMenu> makeContextMenu();
    void copyLastTranscription();
    void insertLastTranscription();
    // Ends the pill's flow: the state returns to idle.
    void dismissRecordingDisplay();
    void retryRecording();

    // The actions offered to assistive technology for the displayed state.
    QList<RecordingPillAccessibilityActions::Action> accessibilityActions() const;
    void performAccessibilityAction(RecordingPillAccessibilityActions::Handler handler);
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
    // What every content is filled from, read once per filling.
    struct ContentInputs {
        RecordingState state;
        QString label;
        QString partial;
        QString confirmed;
        QString live;
        QString timer;
        bool nearLimit;
        QString elapsed;
        std::vector<float> levels;
        RecordingPillProcessingStatus processing;
    };
    ContentInputs contentInputs(const RecordingState& state,
                                const RecordingPillStatePresentation& presentation) const;
    RecordingPillPanelContents makePanelContents();
    RecordingPillNotchContents makeNotchContents();
    // Adds a content built just now to the stack and fills it.
    template <typename Content>
    Content* added(Content* content, const char* name);
    template <typename Content>
    void connectRecording(Content& content);
    template <typename Content>
    void connectComplete(Content& content);
    void connectPaused(RecordingPillPausedContent& paused);
    void connectError(RecordingPillErrorContent& error);
    // The contents a dictation in the style shown now needs the moment it
    // starts and stops; the finished one follows while the engine works.
    void buildContentsOfStyleShown();
    void buildCompleteContentWhileProcessing();
    void fill(RecordingPillRecordingContent& content, const ContentInputs& inputs) const;
    void fill(RecordingPillNotchRecordingContent& content, const ContentInputs& inputs) const;
    void fill(RecordingPillPausedContent& content, const ContentInputs& inputs) const;
    void fill(RecordingPillProcessingContent& content, const ContentInputs& inputs) const;
    void fill(RecordingPillNotchProcessingContent& content, const ContentInputs& inputs) const;
    void fill(RecordingPillCompleteContent& content, const ContentInputs& inputs) const;
    void fill(RecordingPillNotchCompleteContent& content, const ContentInputs& inputs) const;
    void fill(RecordingPillErrorContent& content, const ContentInputs& inputs) const;
    void fillBuiltContents(const ContentInputs& inputs);
    void routeContent(const RecordingState& state);
    void openRecovery(const RecordingRecoveryAction& action);

    AppState& appState_;
    Settings settings_;
    std::unique_ptr<RecordingPillTimer> timer_;
    std::unique_ptr<RecordingPillTranscriptActions> transcriptActions_;
    QStackedWidget* contents_;
    RecordingPillInlineStatus* starting_;
    RecordingPillPanelContents panel_;
    RecordingPillNotchContents notch_;
    DantrelStateBeam* beam_;
    QPointer<QMessageBox> discardAlert_;
    bool isHovered_ = false;
    bool stopRequested_ = false;
    double reportedHeight_ = 0;
};

} // namespace velmora
