/*
 * Creates, places, shows and retires the two top-level windows. A request to show the main window
 * closes the onboarding window or morphs out of it, and the presentation itself is queued through
 * schedulePresentation. One event filter watches both windows: it corrects their placement, saves
 * the main window's frame and queues the handling of a close. While morph_ is set, an animation is
 * running and the main window is neither saved nor refitted. Both windows are held in QPointers,
 * and queued work checks that the coordinator still exists before touching it.
 */
#include "AppWindowCoordinator.h"

#include "Velmora/Design/BrandIcon.h"
#include "Velmora/Design/Motion/ReduceMotion.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"
#include "Velmora/Design/Motion/VLAnimationPreset.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/WindowPlacement.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowFramePlacementPolicy.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>

namespace velmora {
namespace {

// The queued connection makes the work wait for the event loop even when the caller is already on
// the main thread; an automatic connection would run it at once, inside the caller. The
// application object must exist, as it receives the call.
void queueOnMainThread(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void raiseAndActivate(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

// The window has no parent, so nothing in Qt deletes it for the caller. The unique pointer owns it
// until it is released into one of the coordinator's QPointers.
std::unique_ptr<QWidget> makeWindow(const QString& objectName, const QString& title) {
    auto window = std::make_unique<QWidget>(nullptr, Qt::Window);
    window->setObjectName(objectName);
    window->setWindowTitle(title);
    window->setWindowIcon(BrandIcon::icon());
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    return window;
}

// Missing content is replaced by an empty widget. Adding it to the layout makes the window its
// parent and owner, hence the release. The window must already have a layout, which makeWindow
// provides.
void setContent(QWidget& window, std::unique_ptr<QWidget> content) {
    if (!content) {
        content = std::make_unique<QWidget>();
    }
    window.layout()->addWidget(content.release());
}

// The onboarding window fitted to the free area of its screen: as tall as
// fits, never below the least height its content lays out in.
void fitOnboardingWindow(QWidget& window, QSize preferred) {
    const QRect placed = WindowPlacement::geometry(
        preferred, QSize(preferred.width(), window.minimumSizeHint().height()),
        WindowPlacement::freeArea(window), WindowPlacement::frame(window));
    // The fixed size is set first because Qt holds a new geometry to the current size limits. On a
    // second fit, the limits left by the first would otherwise win over the new height.
    window.setFixedSize(placed.size());
    window.setGeometry(placed);
}

// The main window's least size on its screen: its own, lowered to what the
// screen's free area holds.
QSize mainWindowLeastSize(const QWidget& window, QPoint on) {
    return WindowPlacement::leastSize(AppWindowCoordinator::mainWindowMinimumSize,
                                      WindowPlacement::freeAreaAt(on),
                                      WindowPlacement::frame(window));
}

// The main window at `preferred`, centred over `over` (a frame) or on its
// screen, fitted to the screen's free area.
void fitMainWindow(QWidget& window, QSize preferred, std::optional<QRect> over) {
    // The centre of the given frame decides which screen the window is fitted to, so a frame on a
    // second screen is measured against that screen.
    const QPoint on = over ? over->center() : window.frameGeometry().center();
    const QSize least = mainWindowLeastSize(window, on);
    // Lowered before the geometry is applied, since Qt would stretch a smaller geometry back up to
    // the old minimum on a small screen.
    window.setMinimumSize(least);
    window.setGeometry(WindowPlacement::geometry(preferred, least, WindowPlacement::freeAreaAt(on),
                                                 WindowPlacement::frame(window), over));
}

// Whether the framed window reaches past its screen's free area, which cuts
// off its title bar or its far side.
bool reachesPastItsScreen(const QWidget& window) {
    // An empty free area means there is nothing to measure against, and counts as fitting.
    const QRect free = WindowPlacement::freeArea(window);
    return !free.isEmpty() && !free.contains(window.frameGeometry());
}

// Whether the framed window is taller than its screen's free area, which
// cuts off its top or its bottom.
bool isTallerThanItsScreen(const QWidget& window) {
    // Only the heights are compared, not the positions, so an onboarding window dragged partly off
    // the screen does not count. With a free height of 680, a framed height of 690 does.
    const QRect free = WindowPlacement::freeArea(window);
    return !free.isEmpty() && window.frameGeometry().height() > free.height();
}

// Mixes position and size separately and rounds each to whole pixels. Halfway from 520 x 660 to
// 860 x 580 the size is 690 x 620; progress 0 gives `from` and progress 1 gives `to`.
QRect interpolated(const QRect& from, const QRect& to, double progress) {
    const auto mix = [progress](int a, int b) {
        return static_cast<int>(std::lround(a + (b - a) * progress));
    };
    return {mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
            mix(from.height(), to.height())};
}

// How often the main window is fitted again to the frame the window manager
// gave it.
constexpr int mainWindowFrameChecks = 3;

} // namespace

// The state of one running morph: `frame` drives the main window's geometry and `fade` the opacity
// of both windows. Its existence is also the flag behind isMorphing(), so it must be dropped when
// the morph ends.
struct AppWindowCoordinator::Morph {
    Morph(ContinuousClock& clock) : frame(clock), fade(clock) {}

    VLAnimationDriver frame;
    VLAnimationDriver fade;
    DelayedMainActorTask::Handle crossFadeStart;
};

AppWindowCoordinator::AppWindowCoordinator(Operations operations,
                                           std::shared_ptr<UserDefaultsStore> defaults,
                                           ContinuousClock& clock, QObject* parent)
    : QObject(parent)
    , operations_(std::move(operations))
    , defaults_(std::move(defaults))
    , clock_(clock) {
    // These four operations get a default when left empty. The two content builders,
    // mainWindowClosed, prepareWindow and the presentation override are tested where they are
    // used. The rest are called without a test, and an empty std::function throws when called, so
    // the delegate has to supply them.
    if (!operations_.activateWindow) {
        operations_.activateWindow = raiseAndActivate;
    }
    if (!operations_.reduceMotionEnabled) {
        operations_.reduceMotionEnabled = [] {
            return reduceMotion();
        };
    }
    if (!operations_.schedulePresentation) {
        operations_.schedulePresentation = queueOnMainThread;
    }
    if (!operations_.scheduleCloseHandling) {
        operations_.scheduleCloseHandling = queueOnMainThread;
    }
}

AppWindowCoordinator::~AppWindowCoordinator() {
    // The morph goes first, because its callbacks act on the windows. The windows have no parent
    // and are deleted here; a QPointer whose window is already gone yields null, which delete
    // ignores.
    morph_.reset();
    delete mainWindow_.data();
    delete onboardingWindow_.data();
}

void AppWindowCoordinator::showMainWindow(std::optional<MainWindowTab> tab,
                                          const AppEntryPointPolicy& policy,
                                          std::optional<QRect> inheritingFrameFrom) {
    // The morph needs a frame to start from and an onboarding window that is still open to fade
    // out, so that window is not closed on this path; finishMorph does it at the end. An override
    // or reduced motion leads to the ordinary path below.
    if (inheritingFrameFrom && onboardingWindow_ && !operations_.showMainWindowHandlerOverride &&
        !operations_.reduceMotionEnabled()) {
        operations_.closePopover();
        const QPointer self(this);
        const QRect frame = *inheritingFrameFrom;
        operations_.schedulePresentation([self, frame] {
            if (self) {
                self->performMorphReveal(frame);
            }
        });
        return;
    }
    // The frame was passed by value, so the main window can still be centred on it after the
    // onboarding window has been closed here.
    closeOnboardingWindowIfNeeded();
    if (operations_.showMainWindowHandlerOverride) {
        operations_.showMainWindowHandlerOverride(tab, policy);
        return;
    }
    operations_.closePopover();
    // The coordinator may be destroyed before the queued work runs. The QPointer is then null and
    // the work does nothing.
    const QPointer self(this);
    operations_.schedulePresentation([self, tab, inheritingFrameFrom] {
        if (self) {
            self->presentMainWindow(tab, inheritingFrameFrom);
        }
    });
}

void AppWindowCoordinator::showSetup(SettingsWindowTab section, const AppEntryPointPolicy& policy) {
    closeOnboardingWindowIfNeeded();
    // Audio has no section of its own in the setup workspace. It opens the audio sources tab
    // through the same presentation as other tabs.
    if (section == SettingsWindowTab::audio) {
        if (operations_.showMainWindowHandlerOverride) {
            operations_.showMainWindowHandlerOverride(MainWindowTab::audioSources, policy);
            return;
        }
        operations_.closePopover();
        const QPointer self(this);
        operations_.schedulePresentation([self] {
            if (self) {
                self->presentMainWindow(MainWindowTab::audioSources, std::nullopt);
            }
        });
        return;
    }
    operations_.closePopover();
    const QPointer self(this);
    operations_.schedulePresentation([self, section] {
        if (!self) {
            return;
        }
        QWidget& window = self->ensureMainWindow(std::nullopt);
        // The section is chosen before the setup workspace is brought up, and both before the
        // window is shown, so it appears on the requested section.
        self->operations_.showSettingsNavigation(section);
        self->operations_.showMainNavigation(MainWindowTab::setup);
        self->operations_.ensureRegularActivationPolicy();
        window.show();
        self->operations_.activateWindow(window);
    });
}

void AppWindowCoordinator::showHistory(const AppEntryPointPolicy& policy) {
    closeOnboardingWindowIfNeeded();
    if (operations_.showMainWindowHandlerOverride) {
        operations_.showMainWindowHandlerOverride(MainWindowTab::history, policy);
        return;
    }
    operations_.closePopover();
    const QPointer self(this);
    operations_.schedulePresentation([self] {
        if (self) {
            self->presentMainWindow(MainWindowTab::history, std::nullopt);
        }
    });
}

// The frame matters only when the main window has yet to be created; an existing one stays where
// it is. Without a tab the navigation is left as it was.
void AppWindowCoordinator::presentMainWindow(std::optional<MainWindowTab> tab,
                                             std::optional<QRect> frame) {
    QWidget& window = ensureMainWindow(frame);
    if (tab) {
        switch (*tab) {
        case MainWindowTab::home:
        case MainWindowTab::meetings:
        case MainWindowTab::history:
        case MainWindowTab::audioSources:
            operations_.showMainNavigation(*tab);
            break;
        // Files are shown within the history workspace, so this tab is translated rather than
        // passed on.
        case MainWindowTab::files:
            operations_.showMainNavigation(MainWindowTab::history);
            break;
        case MainWindowTab::setup:
            operations_.showSettingsNavigation(SettingsWindowTab::voiceSetup);
            operations_.showMainNavigation(MainWindowTab::setup);
            break;
        }
    }
    operations_.ensureRegularActivationPolicy();
    window.show();
    operations_.activateWindow(window);
}

QWidget& AppWindowCoordinator::ensureMainWindow(std::optional<QRect> inheritingFrameFrom) {
    // An existing window is returned untouched, so callers can ask for it freely without moving it
    // or rebuilding its content.
    if (mainWindow_) {
        return *mainWindow_;
    }
    std::unique_ptr<QWidget> window =
        makeWindow(QStringLiteral("mainWindow"), AppBranding::displayName);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, VLColor::backgroundDark());
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    setContent(*window,
               operations_.buildMainWindowContent ? operations_.buildMainWindowContent() : nullptr);

    // At its saved frame where that still fits the screen, else at its own
    // size, centred on the onboarding window it replaces or on the screen.
    const std::optional<QRect> saved = savedMainWindowFrame();
    const std::optional<QPointF> centre = MainWindowFramePlacementPolicy::centerPoint(
        inheritingFrameFrom ? std::optional<QRectF>(QRectF(*inheritingFrameFrom)) : std::nullopt,
        saved.has_value());
    const QMargins frame = WindowPlacement::frame(*window);
    // Holds the frame including the window manager's borders, hence the added margins. For a
    // centre at (960, 530) the inner rectangle is 860 x 580 at (531, 241); margins of 4 at the
    // sides and bottom and 30 at the top turn that into 868 x 614 at (527, 211). With neither a
    // centre nor a saved frame it stays empty and the window is centred on its screen.
    std::optional<QRect> over;
    if (centre) {
        QRect centred(QPoint(), mainWindowSize);
        centred.moveCenter(centre->toPoint());
        over = centred.marginsAdded(frame);
    } else if (saved) {
        over = saved->marginsAdded(frame);
    }
    fitMainWindow(*window, saved ? saved->size() : mainWindowSize, over);
    checksMainWindowFrame_ = mainWindowFrameChecks;
    // Installed before the first show, so that the filter sees the Show event and can call
    // prepareWindow in time.
    window->installEventFilter(this);
    // From here no smart pointer owns the window. It is freed after it closes or by the
    // destructor.
    mainWindow_ = window.release();
    return *mainWindow_;
}

void AppWindowCoordinator::showOnboarding() {
    operations_.resetHotkeyInteraction();
    operations_.closePopover();
    operations_.ensureRegularActivationPolicy();
    // A second request only brings the open window forward; the flow inside it is not restarted.
    if (onboardingWindow_) {
        operations_.activateWindow(*onboardingWindow_);
        operations_.updateDockVisibility();
        return;
    }
    std::unique_ptr<QWidget> window =
        makeWindow(QStringLiteral("onboardingWindow"),
                   QStringLiteral("Welcome to ") + AppBranding::displayName);
    operations_.setOnboardingVisible(true);
    const QPointer self(this);
    const auto finish = [self] {
        if (!self) {
            return;
        }
        // The geometry without borders is taken, as the morph applies it to the main window with
        // setGeometry. If the onboarding window is already gone there is no frame, and
        // showMainWindow takes its ordinary path.
        const std::optional<QRect> frame = self->onboardingWindow_
                                               ? std::optional(self->onboardingWindow_->geometry())
                                               : std::nullopt;
        self->showMainWindow(std::nullopt, self->operations_.currentEntryPointPolicy(), frame);
    };
    setContent(*window, operations_.buildOnboardingContent
                            ? operations_.buildOnboardingContent(finish)
                            : nullptr);
    // Fitted only once the content is in place, because the least height comes from the layout's
    // minimum size hint.
    fitOnboardingWindow(*window, onboardingWindowSize);
    window->installEventFilter(this);
    onboardingWindow_ = window.release();
    onboardingWindow_->show();
    operations_.activateWindow(*onboardingWindow_);
    operations_.updateDockVisibility();
}

void AppWindowCoordinator::closeOnboardingWindowIfNeeded() {
    if (!onboardingWindow_) {
        return;
    }
    QWidget* window = onboardingWindow_.data();
    // Removed before close(), which would otherwise send a Close event through the filter and
    // queue onboardingWindowClosed on top of the work done here.
    window->removeEventFilter(this);
    operations_.setOnboardingVisible(false);
    window->close();
    onboardingWindow_.clear();
    // Deleted later rather than now, since this can run from a handler inside the window itself,
    // such as the onboarding content calling its finish callback. The pointer is already cleared,
    // so the coordinator treats the window as gone at once.
    window->deleteLater();
    operations_.updateDockVisibility();
}

void AppWindowCoordinator::performMorphReveal(QRect onboardingFrame) {
    QWidget& window = ensureMainWindow(onboardingFrame);
    // Read before the window is moved onto the onboarding frame. This is where the morph has to
    // end: the place just computed for a new window, or the current one of an existing window.
    const QRect target = window.geometry();
    window.setWindowOpacity(0.0);
    // The morph starts from the smaller onboarding frame.
    window.setMinimumSize(0, 0);
    window.setGeometry(onboardingFrame);
    window.show();
    operations_.activateWindow(window);

    // From here until finishMorph the event filter neither saves nor corrects the main window's
    // frame, so the sizes in between do not end up in the preferences.
    morph_ = std::make_unique<Morph>(clock_);
    const QPointer<QWidget> main(&window);
    connect(&morph_->frame, &VLAnimationDriver::valueChanged, this,
            [main, onboardingFrame, target](double progress) {
                if (main) {
                    main->setGeometry(interpolated(onboardingFrame, target, progress));
                }
            });
    const auto ease = [](std::chrono::milliseconds duration) {
        return VLAnimationPreset::timed(VLAnimationPreset::easeInOut(), duration, false);
    };
    morph_->frame.animate(0.0, 1.0, ease(morphDuration));

    const QPointer self(this);
    // The two opacities add up to one: at progress 0.25 the main window is at 0.25 and the
    // onboarding window at 0.75.
    connect(&morph_->fade, &VLAnimationDriver::valueChanged, this, [self, main](double progress) {
        if (main) {
            main->setWindowOpacity(progress);
        }
        if (self && self->onboardingWindow_) {
            self->onboardingWindow_->setWindowOpacity(1.0 - progress);
        }
    });
    // Queued because finishMorph destroys the Morph and with it the driver that is emitting this
    // signal. A direct call would delete the sender in the middle of its own emission.
    connect(&morph_->fade, &VLAnimationDriver::finished, this, &AppWindowCoordinator::finishMorph,
            Qt::QueuedConnection);
    // The fade starts 270 ms in and lasts 180 ms, so it ends at 450 ms together with the geometry
    // animation. Changing one of these durations means adjusting the others, as the end of the
    // fade is what ends the morph.
    morph_->crossFadeStart = DelayedMainActorTask::schedule(clock_, crossFadeDelay, [self, ease] {
        if (self && self->morph_) {
            self->morph_->fade.animate(0.0, 1.0, ease(crossFadeDuration));
        }
    });
}

void AppWindowCoordinator::finishMorph() {
    // Cleared first, so that the steps below no longer count as part of the morph.
    morph_.reset();
    closeOnboardingWindowIfNeeded();
    operations_.ensureRegularActivationPolicy();
    if (mainWindow_) {
        // Puts back the minimum size that performMorphReveal had removed. If the main window was
        // closed during the morph, the pointer is null and this is skipped.
        mainWindow_->setMinimumSize(
            mainWindowLeastSize(*mainWindow_, mainWindow_->frameGeometry().center()));
        mainWindow_->setWindowOpacity(1.0);
        operations_.activateWindow(*mainWindow_);
    }
}

void AppWindowCoordinator::tearDown() {
    // Saved while the window may still be visible. Once the filters are removed, moves and closes
    // are no longer noticed, though the windows themselves live on until the destructor.
    saveMainWindowFrame();
    if (mainWindow_) {
        mainWindow_->removeEventFilter(this);
    }
    if (onboardingWindow_) {
        onboardingWindow_->removeEventFilter(this);
    }
}

bool AppWindowCoordinator::eventFilter(QObject* watched, QEvent* event) {
    // The filter only observes: every path returns false, so the window still handles its own
    // events.
    QWidget* window = qobject_cast<QWidget*>(watched);
    if (window == nullptr) {
        return false;
    }
    // Placed before the window manager framed it, the main window is fitted
    // again while its frame, once known, reaches past the screen, until the
    // window is first activated (a few times at most, should the window
    // manager not follow); moving it by hand is left alone.
    if (window == mainWindow_ && checksMainWindowFrame_ > 0 && !morph_ && window->isVisible() &&
        (event->type() == QEvent::WindowActivate || event->type() == QEvent::Move ||
         event->type() == QEvent::Resize) &&
        window->frameGeometry() != window->geometry()) {
        if (reachesPastItsScreen(*window)) {
            // Counted down before the fit, because setting the geometry can send Move and Resize
            // events straight back into this filter. The budget of three thus also bounds that
            // recursion.
            --checksMainWindowFrame_;
            fitMainWindow(*window, window->size(), window->frameGeometry());
        } else if (event->type() == QEvent::WindowActivate) {
            // The window fits at its first activation, so checking ends and later moves by the
            // user are not corrected.
            checksMainWindowFrame_ = 0;
        }
    }
    if (window == mainWindow_ &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize) && !morph_ &&
        window->isVisible()) {
        saveMainWindowFrame();
    }
    // Once the window manager has framed it (by the time it activates the
    // window, at the latest), the onboarding window is made as short as the
    // screen needs; moving it by hand is left alone.
    if (window == onboardingWindow_ &&
        (event->type() == QEvent::WindowActivate || event->type() == QEvent::Move ||
         event->type() == QEvent::Resize) &&
        window->isVisible() && isTallerThanItsScreen(*window)) {
        fitOnboardingWindow(*window, onboardingWindowSize);
    }
    if (event->type() == QEvent::Show && (window == mainWindow_ || window == onboardingWindow_) &&
        operations_.prepareWindow) {
        // Before the window is mapped: the window manager drops a window's
        // states when it withdraws it, so they are told again at every show.
        operations_.prepareWindow(*window);
    }
    if (event->type() != QEvent::Close) {
        return false;
    }
    const QPointer self(this);
    const QPointer<QWidget> closing(window);
    if (window == mainWindow_) {
        // Saved now and not in the queued handler: the window is still visible at this point,
        // whereas saveMainWindowFrame ignores a hidden one.
        saveMainWindowFrame();
        // The Close event is still being delivered, so the window must not be released yet. If it
        // is deleted before the handler runs, the QPointer passes null.
        operations_.scheduleCloseHandling([self, closing] {
            if (self) {
                self->mainWindowClosed(closing.data());
            }
        });
    } else if (window == onboardingWindow_) {
        operations_.scheduleCloseHandling([self, closing] {
            if (self) {
                self->onboardingWindowClosed(closing.data());
            }
        });
    }
    return false;
}

void AppWindowCoordinator::mainWindowClosed(QWidget* window) {
    // Compared with the current window, so a late notice about an earlier window does not discard
    // a newer one. After this the next request builds a new main window and reads the saved frame
    // again.
    if (window != nullptr && window == mainWindow_) {
        mainWindow_.clear();
        window->deleteLater();
    }
    operations_.updateDockVisibility();
    if (operations_.mainWindowClosed) {
        operations_.mainWindowClosed();
    }
}

void AppWindowCoordinator::onboardingWindowClosed(QWidget* window) {
    // Reported whether or not the window still exists, so the visible state is cleared even when
    // the pointer arrives as null.
    operations_.setOnboardingVisible(false);
    if (window != nullptr && window == onboardingWindow_) {
        onboardingWindow_.clear();
        window->deleteLater();
    }
    operations_.updateDockVisibility();
}

// Accepts exactly four integers separated by single spaces and a size of at least 800 x 560. "100
// 80 860 580" gives a frame, while "100 80 700 580" is dropped for its width. Whether the frame
// fits the current screen is left to fitMainWindow.
std::optional<QRect> AppWindowCoordinator::savedMainWindowFrame() const {
    const std::optional<QString> stored = defaults_->string(mainWindowFrameKey);
    if (!stored) {
        return std::nullopt;
    }
    const QStringList parts = stored->split(u' ');
    if (parts.size() != 4) {
        return std::nullopt;
    }
    std::array<int, 4> values{};
    for (int index = 0; index < 4; ++index) {
        bool ok = false;
        values[static_cast<std::size_t>(index)] = parts[index].toInt(&ok);
        if (!ok) {
            return std::nullopt;
        }
    }
    const QRect frame(values[0], values[1], values[2], values[3]);
    if (frame.width() < mainWindowMinimumSize.width() ||
        frame.height() < mainWindowMinimumSize.height()) {
        return std::nullopt;
    }
    return frame;
}

void AppWindowCoordinator::saveMainWindowFrame() const {
    if (!mainWindow_ || !mainWindow_->isVisible()) {
        return;
    }
    // The geometry without borders is stored, which is why ensureMainWindow adds the frame margins
    // when it restores it. The order x, y, width, height must match what savedMainWindowFrame
    // reads.
    const QRect frame = mainWindow_->geometry();
    defaults_->setString(mainWindowFrameKey, QStringLiteral("%1 %2 %3 %4")
                                                 .arg(frame.x())
                                                 .arg(frame.y())
                                                 .arg(frame.width())
                                                 .arg(frame.height()));
}

} // namespace velmora
