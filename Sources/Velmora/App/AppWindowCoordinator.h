#pragma once

#include "VelmoraCore/AppProfile/AppEntryPointPolicy.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowTab.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowTab.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace velmora {

class UserDefaultsStore;
class VLAnimationDriver;

// Owns the application's two windows: the main window, which holds every
// workspace including the setup (settings) workspace, and the onboarding
// window of the first run (at its own size, or as tall as its screen's free
// area allows). Creates each when first needed, places the main
// window (at its saved frame, or centred on the onboarding window it
// replaces, within its screen's free area, its least size lowered where the
// screen is smaller), reveals it out of the onboarding window with a short morph,
// and follows both windows closing. Everything beyond the windows goes
// through the operations the delegate gives it. Main thread only.
class AppWindowCoordinator final : public QObject {
    Q_OBJECT

public:
    struct Operations {
        std::function<std::unique_ptr<QWidget>()> buildMainWindowContent;
        // The onboarding flow, which calls onFinish when the user completes it.
        std::function<std::unique_ptr<QWidget>(std::function<void()> onFinish)>
            buildOnboardingContent;
        std::function<void(bool)> setOnboardingVisible;
        std::function<void()> updateDockVisibility;
        // After the main window closed (optional).
        std::function<void()> mainWindowClosed;
        std::function<void()> resetHotkeyInteraction;
        std::function<void()> closePopover;
        std::function<void(MainWindowTab)> showMainNavigation;
        std::function<void(SettingsWindowTab)> showSettingsNavigation;
        std::function<void()> ensureRegularActivationPolicy;
        std::function<AppEntryPointPolicy()> currentEntryPointPolicy;
        // Called on a window before each time it is shown (its taskbar state).
        std::function<void(QWidget&)> prepareWindow;
        // Default: raise the window and ask for the input focus.
        std::function<void(QWidget&)> activateWindow;
        // Default: the desktop's reduced-motion setting.
        std::function<bool()> reduceMotionEnabled;
        // Replaces every main-window presentation when set.
        std::function<void(std::optional<MainWindowTab>, AppEntryPointPolicy)>
            showMainWindowHandlerOverride;
        // Runs work after the current event (default: queued on the main thread).
        std::function<void(std::function<void()>)> schedulePresentation;
        std::function<void(std::function<void()>)> scheduleCloseHandling;
    };

    static constexpr QSize mainWindowSize{860, 580};
    static constexpr QSize mainWindowMinimumSize{800, 560};
    static constexpr QSize onboardingWindowSize{520, 660};
    static inline const QString mainWindowFrameKey = QStringLiteral("VelmoraMainWindow");
    static constexpr std::chrono::milliseconds morphDuration{450};
    static constexpr std::chrono::milliseconds crossFadeDelay{270};
    static constexpr std::chrono::milliseconds crossFadeDuration{180};

    AppWindowCoordinator(Operations operations, std::shared_ptr<UserDefaultsStore> defaults,
                         ContinuousClock& clock, QObject* parent = nullptr);
    ~AppWindowCoordinator() override;

    QWidget* mainWindow() const { return mainWindow_.data(); }
    QWidget* onboardingWindow() const { return onboardingWindow_.data(); }
    bool isMorphing() const { return morph_ != nullptr; }

    void showMainWindow(std::optional<MainWindowTab> tab, const AppEntryPointPolicy& policy,
                        std::optional<QRect> inheritingFrameFrom = std::nullopt);
    // The setup workspace on a section; the audio section is the audio
    // devices workspace.
    void showSetup(SettingsWindowTab section, const AppEntryPointPolicy& policy);
    void showHistory(const AppEntryPointPolicy& policy);
    void showOnboarding();
    // Stops following the windows closing.
    void tearDown();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Morph;

    QWidget& ensureMainWindow(std::optional<QRect> inheritingFrameFrom);
    void presentMainWindow(std::optional<MainWindowTab> tab, std::optional<QRect> frame);
    void closeOnboardingWindowIfNeeded();
    void performMorphReveal(QRect onboardingFrame);
    void finishMorph();
    void mainWindowClosed(QWidget* window);
    void onboardingWindowClosed(QWidget* window);
    std::optional<QRect> savedMainWindowFrame() const;
    void saveMainWindowFrame() const;

    Operations operations_;
    const std::shared_ptr<UserDefaultsStore> defaults_;
    ContinuousClock& clock_;
    QPointer<QWidget> mainWindow_;
    QPointer<QWidget> onboardingWindow_;
    bool followsClosing_ = true;
    // How often the main window may still be fitted to the frame the window
    // manager gives it, until it is first activated.
    int checksMainWindowFrame_ = 0;
    std::unique_ptr<Morph> morph_;
};

} // namespace velmora
