/*
 * Builds, places, resizes, fades and hides the pill's window, with the stored display style and
 * the app's recording state as inputs. A show runs in a fixed order: window for the style, target
 * screen, geometry, mask, opacity, map, then the watch on the recording state that later starts
 * the fade. The view reports its height back through a callback, and the last height is kept for
 * the next show of the same window. A fade ends asynchronously, so two generation counters tell
 * its end whether a newer show or hide has overtaken it.
 */
#include "RecordingPillWindowController.h"

#include "RecordingPillView.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"
#include "Velmora/Design/Motion/VLAnimationPreset.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "VelmoraCore/Preferences/AppPreferencesDefaults.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Presentation/RecordingDisplay/RecordingDisplayMetrics.h"
#include "VelmoraCore/Presentation/RecordingDisplay/RecordingDisplayPreferenceUpdatePolicy.h"
#include "VelmoraCore/Presentation/RecordingDisplay/RecordingDisplayScreenSelector.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <QScreen>
#include <QSize>
#include <QWidget>

#include <cmath>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(lcPillWindow, "com.dantrel.PillWindow")

QString rectText(const QRect& rect) {
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// The pill's size is fixed, its smallest and largest the same, at every
// change: Qt tells the window manager so with each change and before each
// map, and a tiling window manager floats a window of a fixed size instead of
// tiling it beside the user's windows.
void fixSize(QWidget& window, QSize size) {
    window.setMinimumSize(size);
    window.setMaximumSize(size);
}

// The limits move first because Qt bounds setGeometry() by the minimum and maximum size: with the
// old limits in place, the window would keep its old size.
void fixGeometry(QWidget& window, const QRect& frame) {
    fixSize(window, frame.size());
    window.setGeometry(frame);
}

} // namespace

RecordingPillWindowController::RecordingPillWindowController(AppState& appState,
                                                             Callbacks callbacks,
                                                             Environment environment,
                                                             QObject* parent)
    : QObject(parent)
    , appState_(appState)
    , callbacks_(std::move(callbacks))
    , environment_(std::move(environment))
    , opacity_(
          std::make_unique<VLAnimationDriver>(requiredService(environment_.clock, "clock"), 1.0)) {
    requiredService(environment_.windowHints, "window hints");
    requiredService(environment_.desktop, "desktop actions");
    // The driver outlives each window, which is replaced when the style changes, so the window is
    // looked up at every value and may be null.
    connect(opacity_.get(), &VLAnimationDriver::valueChanged, this, [this](double value) {
        if (window_) {
            window_->setWindowOpacity(value);
        }
    });
    connect(opacity_.get(), &VLAnimationDriver::finished, this,
            &RecordingPillWindowController::fadeFinished);
}

RecordingPillWindowController::~RecordingPillWindowController() {
    stopWatching();
}

std::optional<qsizetype>
RecordingPillWindowController::targetScreenIndex(QPointF pointer, const QList<QRectF>& frames,
                                                 qsizetype fallbackIndex) {
    return RecordingDisplayScreenSelector::preferredScreenIndex(pointer, frames, fallbackIndex);
}

// Also serves as a refresh while the pill is already up: geometry, mask and opacity are set again
// and a running fade is overtaken. Without a screen it returns before touching the generation, the
// gate or the watch.
void RecordingPillWindowController::showPill() {
    const RecordingDisplayStyle style = storedStyle();
    const RecordingDisplayMetrics metrics = RecordingDisplayLayoutMetrics::metrics(style);
    // A window serves one style only. A rebuild also clears the measured height, so the height
    // below then falls back to the style's default.
    if (!window_ || currentStyle_ != style) {
        recreateWindow(style);
    }
    if (!window_) {
        return;
    }
    QScreen* screen = targetScreen();
    if (!screen) {
        return;
    }
    const int width = static_cast<int>(metrics.windowWidth());
    const int height =
        static_cast<int>(lastMeasuredContentHeight_.value_or(metrics.windowHeight()));
    const QRect frame = screen->geometry();
    // The horizontal centre comes from the full screen, the top edge from the available area, so
    // that a reserved strip at the top is left free. On a screen starting at x 1920 and 1920 wide,
    // a window 400 wide lands at 1920 + (1920 - 400) / 2 = 2680.
    const QRect available = screen->availableGeometry();
    const int x = frame.x() + (frame.width() - width) / 2;
    const int y = available.top() + static_cast<int>(metrics.topInset);
    fixGeometry(*window_, QRect(x, y, width, height));
    updateMask();
    qCInfo(lcPillWindow).noquote()
        << QStringLiteral("showPill: style=%1 screen=%2 visible=%3")
               .arg(toRawValue(style), rectText(frame), rectText(available));

    lifecycleGate_.markFlowAsActive();
    // Makes a running fade stale before the opacity is touched: if hidePill() recorded generation
    // 5, this moves on to 6 and fadeFinished() leaves the window up.
    ++visibilityGeneration_;
    opacity_->jumpTo(1.0);
    // Set directly as well, so that the window is opaque even if the driver, already at 1.0,
    // reports no change.
    window_->setWindowOpacity(1.0);
    if (!window_->isVisible()) {
        // The window manager drops a window's states when it withdraws it:
        // they are told again before every map.
        environment_.windowHints->describe(window_->winId());
    }
    window_->show();
    window_->raise();
    qCInfo(lcPillWindow).noquote()
        << QStringLiteral("showPill: window=%1 isVisible=%2")
               .arg(rectText(window_->geometry()),
                    window_->isVisible() ? QStringLiteral("true") : QStringLiteral("false"));
    watchRecordingState();
}

void RecordingPillWindowController::prepareWindow() {
    if (window_) {
        return;
    }
    // showPill() keeps this window if the stored style is still the same by then, and builds
    // another otherwise.
    createWindow(storedStyle());
    // The first paint loads the fonts, shapes the texts and fills the caches
    // that a first show would otherwise wait for.
    QImage image(window_->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the pill is translucent, so it needs a clear
    // ground to be drawn on.
    image.fill(Qt::transparent);
    window_->render(&image);
}

// Only starts the fade; the window stays mapped until fadeFinished(). Starting from the current
// opacity lets a second call during a fade go on from, say, 0.4 instead of flashing back to 1.0.
void RecordingPillWindowController::hidePill() {
    if (!window_) {
        return;
    }
    // Both counters get the same new value, which marks this fade as the latest request. A later
    // showPill() raises only visibilityGeneration_, a later hidePill() raises both.
    fadeGeneration_ = ++visibilityGeneration_;
    opacity_->animate(opacity_->value(), 0.0,
                      VLAnimationPreset::timed(QEasingCurve(QEasingCurve::InQuad),
                                               std::chrono::milliseconds(300), false));
}

void RecordingPillWindowController::handlePreferenceUpdate(bool showDisplay) {
    const RecordingState::Case state = appState_.recordingState().stateCase();
    const RecordingDisplayPreferenceUpdate action = RecordingDisplayPreferenceUpdatePolicy::action(
        isVisible(), showDisplay, false, state == RecordingState::Case::idle,
        state == RecordingState::Case::complete);
    switch (action) {
    case RecordingDisplayPreferenceUpdate::none:
        return;
    case RecordingDisplayPreferenceUpdate::showOrRefresh:
        showPill();
        return;
    case RecordingDisplayPreferenceUpdate::hide:
        // The watch ends first, so that a later idle state does not start another fade for a pill
        // that is already being hidden.
        stopWatching();
        hidePill();
        return;
    }
}

// Stays true during the fade, because the window is hidden only once the fade has finished.
bool RecordingPillWindowController::isVisible() const {
    return window_ && window_->isVisible();
}

double RecordingPillWindowController::windowOpacity() const {
    return opacity_->value();
}

RecordingDisplayStyle RecordingPillWindowController::storedStyle() const {
    const std::optional<QString> raw =
        appState_.preferences().defaults().string(AppPreferencesKeys::recordingDisplayStyle);
    return RecordingPillView::styleFromRaw(raw.value_or(QString()));
}

// The old window goes before the new one is built, and its measured height with it, since a height
// measured in one style says nothing about the other.
void RecordingPillWindowController::recreateWindow(RecordingDisplayStyle style) {
    if (window_) {
        window_->hide();
        window_.reset();
    }
    lastMeasuredContentHeight_.reset();
    createWindow(style);
}

// Expects window_ to be empty, as both callers ensure. It is assigned only near the end, so a
// height the view reports while it is being built is dropped by handleContentHeight().
void RecordingPillWindowController::createWindow(RecordingDisplayStyle style) {
    const UserDefaultsStore& defaults = appState_.preferences().defaults();
    RecordingPillView::Settings settings;
    settings.clock = environment_.clock;
    // Captures the defaults by reference, so the preferences must outlive the window; in return
    // the view sees a changed value without being rebuilt.
    settings.displayStyleRaw = [&defaults] {
        return defaults.string(AppPreferencesKeys::recordingDisplayStyle).value_or(QString());
    };
    settings.maxRecordingDuration = [&defaults] {
        return defaults.storedNumber(AppPreferencesKeys::maxRecordingDuration)
            .value_or(AppPreferencesDefaults::maxRecordingDurationSeconds);
    };
    settings.reduceMotion = environment_.reduceMotion;
    settings.onContentHeightChange = [this](double height) {
        handleContentHeight(height);
    };
    settings.onOpenSettings = callbacks_.onOpenSettings;
    settings.onOpenHistory = callbacks_.onOpenHistory;
    settings.onOpenSettingsTab = callbacks_.onOpenSettingsTab;
    settings.onOpenMainTab = callbacks_.onOpenMainTab;
    settings.onOpenModelRow = callbacks_.onOpenModelRow;
    // The lambda holds its own shared pointer, which keeps the desktop actions alive as long as
    // the view can call them.
    settings.revealFile = [desktop = environment_.desktop](const std::filesystem::path& file) {
        desktop->revealFile(file);
    };
    auto window = std::make_unique<RecordingPillView>(appState_, std::move(settings), nullptr,
                                                      Qt::Tool | Qt::FramelessWindowHint |
                                                          Qt::WindowStaysOnTopHint |
                                                          Qt::WindowDoesNotAcceptFocus);
    // Together with the no-focus flag above, this keeps showing the pill from taking the keyboard
    // away from the active window.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setWindowTitle(QStringLiteral("Recording display"));
    const RecordingDisplayMetrics metrics = RecordingDisplayLayoutMetrics::metrics(style);
    fixSize(*window, QSize(static_cast<int>(metrics.windowWidth()),
                           static_cast<int>(metrics.windowHeight())));
    // The native window exists from now on; showPill() describes it.
    window->winId();
    // Asked once per window: masked_ then holds until the next window is built, and updateMask()
    // relies on it.
    const bool composited = environment_.hasCompositor ? environment_.hasCompositor()
                                                       : environment_.windowHints->hasCompositor();
    masked_ = !composited;
    window_ = std::move(window);
    currentStyle_ = style;
}

QScreen* RecordingPillWindowController::targetScreen() const {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<QRectF> frames;
    for (const QScreen* screen : screens) {
        frames.append(QRectF(screen->geometry()));
    }
    // indexOf() gives -1 when there is no primary screen or it is not in the list; the first
    // screen then stands in as the fallback.
    const qsizetype primary = screens.indexOf(QGuiApplication::primaryScreen());
    const QPointF pointer =
        environment_.pointerPosition ? environment_.pointerPosition() : QPointF(QCursor::pos());
    const std::optional<qsizetype> index =
        targetScreenIndex(pointer, frames, primary < 0 ? 0 : primary);
    return index ? screens.at(*index) : nullptr;
}

// Zero and negative heights are ignored, so the last usable measurement survives them.
void RecordingPillWindowController::handleContentHeight(double height) {
    if (height <= 0 || !window_) {
        return;
    }
    // Rounding up keeps the last partial pixel row: 87.2 becomes 88. The value is stored even if
    // the window already fits, because showPill() takes its height from it.
    const double measured = std::ceil(height);
    lastMeasuredContentHeight_ = measured;
    const QRect frame = window_->geometry();
    if (std::abs(frame.height() - measured) > 0.5) {
        // The top edge stays; the window grows or shrinks downwards.
        fixGeometry(*window_,
                    QRect(frame.x(), frame.y(), frame.width(), static_cast<int>(measured)));
    }
    // Runs even when the height is unchanged, since the mask follows the pill's outline and not
    // just the window's size.
    updateMask();
}

void RecordingPillWindowController::updateMask() {
    if (!window_) {
        return;
    }
    if (!masked_) {
        window_->clearMask();
        return;
    }
    // Without a compositor nothing is clear: the window is cut to the pill.
    window_->setMask(QRegion(window_->pillShape().toFillPolygon().toPolygon()));
}

void RecordingPillWindowController::watchRecordingState() {
    // Each showPill() comes through here; without dropping the previous connection, repeated shows
    // would stack up handlers for the same signal.
    stopWatching();
    // Later values only: the value current now is skipped.
    subscription_ = connect(&appState_, &AppState::recordingStateChanged, this, [this] {
        const bool idle = appState_.recordingState().stateCase() == RecordingState::Case::idle;
        if (!idle) {
            lifecycleGate_.markFlowAsActive();
            return;
        }
        // An idle state ends the flow only once the gate has seen it active. The watch then ends
        // too, and the next showPill() starts a new one.
        if (lifecycleGate_.hasObservedNonIdleState) {
            hidePill();
            stopWatching();
        }
    });
}

void RecordingPillWindowController::stopWatching() {
    if (subscription_) {
        disconnect(subscription_);
        subscription_ = {};
    }
}

// Hides only if no show or hide came after this fade began and the opacity really reached zero.
// With the fade at generation 5 and visibility at 6, the window stays.
void RecordingPillWindowController::fadeFinished() {
    if (window_ && fadeGeneration_ == visibilityGeneration_ && opacity_->value() == 0.0) {
        window_->hide();
    }
}

} // namespace velmora
