#pragma once

#include "Velmora/Services/Desktop/DesktopActions.h"
#include "Velmora/Services/Desktop/FloatingWindowHints.h"
#include "VelmoraCore/Preferences/RecordingDisplayStyle.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowTab.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowSectionTarget.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowTab.h"
#include "VelmoraCore/Presentation/RecordingDisplay/RecordingDisplayLifecycleGate.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QScreen;

namespace velmora {

class AppState;
class RecordingPillView;
class VLAnimationDriver;

// Owns the small floating window that carries the recording pill: a
// frameless, translucent tool window of a fixed size above ordinary windows
// on every desktop that never takes the focus from the application being
// dictated into, and that a tiling window manager floats. It builds the
// window for the chosen display style, centres it at the top of the screen
// under the pointer, follows the pill's height (keeping the top edge),
// fades it out, and hides it by itself at the first idle state after it
// was shown.
//
// Without a compositing manager the window is cut to the pill's outline.
// Main thread only.
class RecordingPillWindowController final : public QObject {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> onOpenSettings;
        std::function<void()> onOpenHistory;
        std::function<void(SettingsWindowTab, std::optional<SettingsWindowSectionTarget>)>
            onOpenSettingsTab;
        std::function<void(MainWindowTab)> onOpenMainTab;
        // Opens Dictation Settings at a Whisper model's row.
        std::function<void(const QString& modelId)> onOpenModelRow{};
    };

    // What the controller reads from the desktop; tests replace them.
    struct Environment {
        // Must be handed in.
        ContinuousClock* clock = nullptr;
        // The pointer in global coordinates (QCursor::pos() when empty).
        std::function<QPointF()> pointerPosition;
        // Whether a compositing manager runs (asked of windowHints when
        // empty).
        std::function<bool()> hasCompositor;
        bool reduceMotion = false;
        // What the window manager is told about the pill's window.
        std::shared_ptr<const FloatingWindowHints> windowHints{};
        // Shows a transcript's files in the file manager.
        std::shared_ptr<const DesktopActions> desktop{};
    };

    static constexpr double fadeOutSeconds = 0.3;

    RecordingPillWindowController(AppState& appState, Callbacks callbacks, Environment environment,
                                  QObject* parent = nullptr);
    ~RecordingPillWindowController() override;

    void showPill();
    void hidePill();
    // Builds the window of the stored style when none is built yet and draws
    // it once off screen, so that the first showPill() finds the window, its
    // fonts and glyph caches ready. Shows nothing; for an idle moment after
    // launch.
    void prepareWindow();
    void handlePreferenceUpdate(bool showDisplay);
    // The pill's report of its height: the window takes the whole-pixel
    // height when it differs by more than half a pixel, keeping its top edge.
    void handleContentHeight(double height);

    // The current window (none before the first show).
    RecordingPillView* window() const { return window_.get(); }
    std::optional<RecordingDisplayStyle> currentStyle() const { return currentStyle_; }
    std::optional<double> lastMeasuredContentHeight() const { return lastMeasuredContentHeight_; }
    qint64 visibilityGeneration() const { return visibilityGeneration_; }
    bool isVisible() const;
    bool isMasked() const { return masked_; }
    double windowOpacity() const;
    const RecordingDisplayLifecycleGate& lifecycleGate() const { return lifecycleGate_; }

    // The screen index for a pointer among screen frames: the one holding
    // the pointer, else the fallback (the primary screen's index).
    static std::optional<qsizetype> targetScreenIndex(QPointF pointer, const QList<QRectF>& frames,
                                                      qsizetype fallbackIndex);

private:
    RecordingDisplayStyle storedStyle() const;
    void recreateWindow(RecordingDisplayStyle style);
    void createWindow(RecordingDisplayStyle style);
    QScreen* targetScreen() const;
    void updateMask();
    void watchRecordingState();
    void stopWatching();
    void fadeFinished();

    AppState& appState_;
    Callbacks callbacks_;
    Environment environment_;
    std::unique_ptr<RecordingPillView> window_;
    std::unique_ptr<VLAnimationDriver> opacity_;
    QMetaObject::Connection subscription_;
    std::optional<RecordingDisplayStyle> currentStyle_;
    std::optional<double> lastMeasuredContentHeight_;
    RecordingDisplayLifecycleGate lifecycleGate_;
    qint64 visibilityGeneration_ = 0;
    qint64 fadeGeneration_ = -1;
    bool masked_ = false;
};

} // namespace velmora
