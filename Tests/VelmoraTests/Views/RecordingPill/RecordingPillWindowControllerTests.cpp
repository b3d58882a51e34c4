#include "Models/AppStateHarness.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/Desktop/X11TestDisplay.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Services/Desktop/DesktopActions.h"
#include "Velmora/Services/Desktop/FloatingWindowHints.h"
#include "Velmora/Views/RecordingPill/RecordingPillView.h"
#include "Velmora/Views/RecordingPill/RecordingPillWindowController.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

// Last: Xlib's macros would clash with the test framework's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace velmora {
namespace {

using std::chrono::milliseconds;

// The atoms of an X property of a window, by name.
QStringList atomProperty(unsigned long window, const char* property) {
    return dantrel::test::X11TestDisplay().atomNames(window, property);
}

// Whether the window manager is told the window never takes input.
bool refusesInput(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    XWMHints* hints = XGetWMHints(display, window);
    const bool refuses = hints != nullptr && (hints->flags & InputHint) != 0 && hints->input == 0;
    if (hints != nullptr) {
        XFree(hints);
    }
    XCloseDisplay(display);
    return refuses;
}

class RecordingPillWindowControllerTests : public ::testing::Test {
protected:
    RecordingPillWindowControllerTests() {
        state.onStopRecording = [] {
        };
    }

    RecordingPillWindowController::Environment environment() {
        RecordingPillWindowController::Environment result;
        result.clock = &harness.clock;
        result.windowHints = FloatingWindowHints::standard();
        result.desktop = DesktopActions::standard();
        result.pointerPosition = [this] {
            return pointer;
        };
        result.hasCompositor = [this] {
            return compositor;
        };
        return result;
    }

    void setStyle(const QString& raw) {
        harness.defaults->setString(AppPreferencesKeys::recordingDisplayStyle, raw);
    }

    void fadeOut() { harness.clock.advance(milliseconds(400)); }

    // The pill in the program's own look.
    const test::DesignSystemScope design;
    test::AppStateHarness harness;
    AppState& state = harness.makeState();
    QScreen* screen = QGuiApplication::primaryScreen();
    QPointF pointer = QPointF(screen->geometry().center());
    bool compositor = true;
    RecordingPillWindowController controller{state, {}, environment()};
};

TEST_F(RecordingPillWindowControllerTests, SitsCentredAtTheTopOfThePointersScreen) {
    controller.showPill();
    ASSERT_NE(controller.window(), nullptr);
    const QRect frame = screen->geometry();
    const int top = screen->availableGeometry().top();
    EXPECT_EQ(controller.window()->geometry(),
              QRect(frame.x() + (frame.width() - 392) / 2, top + 10, 392, 200));
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(controller.windowOpacity(), 1.0);

    // A new style replaces the window and forgets the measured height.
    controller.handleContentHeight(150);
    setStyle(QStringLiteral("notch"));
    controller.showPill();
    EXPECT_EQ(controller.currentStyle(), RecordingDisplayStyle::notch);
    EXPECT_FALSE(controller.lastMeasuredContentHeight().has_value());
    EXPECT_EQ(controller.window()->geometry(),
              QRect(frame.x() + (frame.width() - 400) / 2, top, 400, 132));

    // Any other text is the panel.
    setStyle(QStringLiteral("Notch"));
    controller.showPill();
    EXPECT_EQ(controller.window()->size(), QSize(392, 200));
}

// Prepared after launch: the window is built for the stored style but stays
// off screen until the first show, which then uses it; a prepared or shown
// window is never replaced by a second preparation.
TEST_F(RecordingPillWindowControllerTests, APreparedWindowWaitsUnshownForTheFirstShow) {
    setStyle(QStringLiteral("notch"));
    controller.prepareWindow();
    RecordingPillView* prepared = controller.window();
    ASSERT_NE(prepared, nullptr);
    EXPECT_EQ(controller.currentStyle(), RecordingDisplayStyle::notch);
    EXPECT_FALSE(controller.isVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(prepared->isVisible());

    controller.prepareWindow();
    EXPECT_EQ(controller.window(), prepared);
    controller.showPill();
    EXPECT_EQ(controller.window(), prepared);
    EXPECT_TRUE(controller.isVisible());
    controller.prepareWindow();
    EXPECT_EQ(controller.window(), prepared);
    EXPECT_TRUE(controller.isVisible());
}

TEST_F(RecordingPillWindowControllerTests, FollowsThePillsHeightKeepingItsTopEdge) {
    setStyle(QStringLiteral("notch"));
    controller.showPill();
    const QRect before = controller.window()->geometry();
    controller.handleContentHeight(131.2);
    EXPECT_EQ(controller.lastMeasuredContentHeight(), 132.0);
    EXPECT_EQ(controller.window()->geometry(), before);
    controller.handleContentHeight(180);
    EXPECT_EQ(controller.window()->geometry(), QRect(before.x(), before.y(), before.width(), 180));
    controller.handleContentHeight(0);
    controller.handleContentHeight(-5);
    EXPECT_EQ(controller.window()->height(), 180);

    // The pill reports its own height once something is shown.
    setStyle(QStringLiteral("panel"));
    controller.showPill();
    state.setRecordingState(RecordingState::starting());
    EXPECT_EQ(controller.window()->height(), 108);
    EXPECT_EQ(controller.window()->y(), screen->availableGeometry().top() + 10);
    dantrel::test::saveScreenshot(*controller.window(),
                                  QStringLiteral("RecordingPillWindow-starting"));
}

TEST_F(RecordingPillWindowControllerTests, FadesAtTheFirstIdleAfterAShow) {
    controller.showPill(); // already idle: this value is skipped
    fadeOut();
    EXPECT_TRUE(controller.isVisible());

    state.setRecordingState(RecordingState::starting());
    state.setRecordingState(RecordingState::idle());
    harness.clock.advance(milliseconds(150));
    EXPECT_TRUE(controller.isVisible());
    EXPECT_GT(controller.windowOpacity(), 0.0);
    EXPECT_LT(controller.windowOpacity(), 1.0);
    harness.clock.advance(milliseconds(200));
    EXPECT_FALSE(controller.isVisible());

    // A show during the fade wins.
    controller.showPill();
    controller.hidePill();
    harness.clock.advance(milliseconds(100));
    controller.showPill();
    fadeOut();
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(controller.windowOpacity(), 1.0);
}

TEST_F(RecordingPillWindowControllerTests, AppliesThePreferenceTable) {
    struct Case {
        RecordingState state;
        bool showDisplay;
        bool visibleBefore;
        bool visibleAfter;
    };
    const Case cases[] = {
        {RecordingState::idle(), true, false, false},
        {RecordingState::idle(), false, true, true},
        {RecordingState::complete(), true, false, false},
        {RecordingState::complete(), true, true, true},
        {RecordingState::recording(), true, false, true},
        {RecordingState::paused(), true, false, true},
        {RecordingState::processing(), false, true, false},
        {RecordingState::starting(), false, false, false},
        {RecordingState::error(RecordingFailure::noSpeechDetected()), true, false, true},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(example.state.stateCase()) << " "
                                        << example.showDisplay << " " << example.visibleBefore);
        RecordingPillWindowController subject(state, {}, environment());
        state.setRecordingState(example.state);
        if (example.visibleBefore) {
            subject.showPill();
        }
        subject.handlePreferenceUpdate(example.showDisplay);
        fadeOut();
        EXPECT_EQ(subject.isVisible(), example.visibleAfter);
        state.setRecordingState(RecordingState::idle());
    }
}

TEST_F(RecordingPillWindowControllerTests, TellsTheWindowManagerItNeverTakesFocus) {
    controller.showPill();
    const QWidget& window = *controller.window();
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    const unsigned long id = window.winId();
    // A notification first; a utility window to a window manager that knows
    // no notifications, which tiling ones float.
    EXPECT_EQ(atomProperty(id, "_NET_WM_WINDOW_TYPE"),
              QStringList({QStringLiteral("_NET_WM_WINDOW_TYPE_NOTIFICATION"),
                           QStringLiteral("_NET_WM_WINDOW_TYPE_UTILITY")}));
    EXPECT_TRUE(atomProperty(id, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_STICKY")));
    EXPECT_TRUE(refusesInput(id));
    // A click on it must not hand the focus over and back.
    EXPECT_FALSE(atomProperty(id, "WM_PROTOCOLS").contains(QStringLiteral("WM_TAKE_FOCUS")));
    EXPECT_TRUE(controller.window()->mask().isEmpty());
}

TEST_F(RecordingPillWindowControllerTests, WithoutACompositorIsCutToThePill) {
    compositor = false;
    controller.showPill();
    state.setRecordingState(RecordingState::starting());
    EXPECT_TRUE(controller.isMasked());
    const QRegion mask = controller.window()->mask();
    EXPECT_FALSE(mask.contains(QPoint(2, 2)));         // no bleed
    EXPECT_FALSE(mask.contains(QPoint(196, 24 + 44))); // no shadow below
    EXPECT_TRUE(mask.contains(QPoint(196, 44)));
    state.setRecordingState(RecordingState::idle());
    fadeOut();
    EXPECT_FALSE(controller.isVisible()); // the fade ends in a hide
}

TEST(RecordingPillScreenChoice, PrefersTheScreenUnderThePointer) {
    const QList<QRectF> frames{QRectF(0, 0, 1280, 800), QRectF(1280, 0, 1024, 768)};
    EXPECT_EQ(RecordingPillWindowController::targetScreenIndex(QPointF(1500, 10), frames, 0), 1);
    EXPECT_EQ(RecordingPillWindowController::targetScreenIndex(QPointF(5, 5), frames, 1), 0);
    EXPECT_EQ(RecordingPillWindowController::targetScreenIndex(QPointF(-50, 5), frames, 1), 1);
    EXPECT_EQ(RecordingPillWindowController::targetScreenIndex(QPointF(5, 5), {}, 0), std::nullopt);
}

// Whether the window manager's active window is `window`.
bool isActive(unsigned long window) {
    return dantrel::test::X11TestDisplay().activeWindow() == window;
}

// Whether the window manager has taken `window` in (it sets WM_STATE then).
bool isManaged(unsigned long window) {
    return !dantrel::test::X11TestDisplay().items(window, "WM_STATE").isEmpty();
}

// Where the window is on the screen, as the X server has it.
std::optional<QPoint> positionOnScreen(unsigned long window) {
    const X11Display display;
    if (!display.isOpen()) {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    Window child = 0;
    if (XTranslateCoordinates(display.get(), window, DefaultRootWindow(display.get()), 0, 0, &x, &y,
                              &child) == 0) {
        return std::nullopt;
    }
    return QPoint(x, y);
}

// Runs the event loop until `condition` holds or 5 s passed.
bool waitUntil(const std::function<bool()>& condition, qint64 milliseconds = 5'000) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition() && elapsed.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
}

// The smallest and largest size WM_NORMAL_HINTS give the window manager,
// when they give both.
struct SizeLimits {
    QSize minimum;
    QSize maximum;
    bool operator==(const SizeLimits&) const = default;
};

std::optional<SizeLimits> sizeLimits(unsigned long window) {
    const dantrel::test::X11TestDisplay display;
    if (!display.isOpen()) {
        return std::nullopt;
    }
    // WM_SIZE_HINTS: flags, four unused, the smallest size, the largest.
    const QList<unsigned long> hints = display.items(window, "WM_NORMAL_HINTS");
    if (hints.size() < 9 || (hints[0] & (PMinSize | PMaxSize)) != (PMinSize | PMaxSize)) {
        return std::nullopt;
    }
    return SizeLimits{QSize(static_cast<int>(hints[5]), static_cast<int>(hints[6])),
                      QSize(static_cast<int>(hints[7]), static_cast<int>(hints[8]))};
}

// Whether the window manager is told, once Qt's requests reached the server,
// that the window keeps exactly `size`.
bool waitForFixedSize(unsigned long window, QSize size) {
    const SizeLimits fixed{size, size};
    return waitUntil([&] { return sizeLimits(window) == fixed; });
}

// A tiling window manager floats a window whose smallest and largest sizes
// are the same; the pill's are its size at every show and every change of
// its height, for each style.
TEST_F(RecordingPillWindowControllerTests, KeepsItsSizeFixedForTheWindowManager) {
    for (const QString& style : {QStringLiteral("notch"), QStringLiteral("panel")}) {
        SCOPED_TRACE(style.toStdString());
        setStyle(style);
        controller.showPill();
        const unsigned long window = controller.window()->winId();
        const QSize shown = controller.window()->size();
        EXPECT_TRUE(waitForFixedSize(window, shown)) << "at the first show";
        controller.handleContentHeight(shown.height() + 37);
        EXPECT_EQ(controller.window()->height(), shown.height() + 37);
        EXPECT_TRUE(waitForFixedSize(window, QSize(shown.width(), shown.height() + 37)))
            << "after growing";
        controller.handleContentHeight(shown.height() - 20);
        EXPECT_EQ(controller.window()->height(), shown.height() - 20);
        EXPECT_TRUE(waitForFixedSize(window, QSize(shown.width(), shown.height() - 20)))
            << "after shrinking";

        // Hidden and shown again, the window is mapped with the size it has.
        controller.hidePill();
        fadeOut();
        ASSERT_FALSE(controller.isVisible());
        controller.showPill();
        EXPECT_TRUE(waitForFixedSize(window, controller.window()->size())) << "at the next show";
    }
}

TEST(RecordingPillFocus, StaysWithTheApplicationDictatedInto) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    test::AppStateHarness harness;
    AppState& state = harness.makeState();
    QWidget target;
    target.setWindowTitle(QStringLiteral("Dictation target"));
    target.resize(400, 300);
    target.show();
    target.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return isActive(target.winId()); }));

    RecordingPillWindowController::Environment environment;
    environment.clock = &harness.clock;
    environment.windowHints = FloatingWindowHints::standard();
    environment.desktop = DesktopActions::standard();
    RecordingPillWindowController controller(state, {}, environment);
    state.setRecordingState(RecordingState::starting());
    controller.showPill();
    ASSERT_TRUE(waitUntil([&] { return controller.window()->isVisible(); }));
    // A click that reaches the desktop because the pill is not placed yet
    // takes the focus away from everything; only a placed pill is clicked.
    ASSERT_TRUE(waitUntil([&] { return isManaged(controller.window()->winId()); }));
    waitUntil([] { return false; }, 200);
    ASSERT_TRUE(isActive(target.winId()));
    // The window manager leaves it where it was asked to be.
    EXPECT_EQ(positionOnScreen(controller.window()->winId()), controller.window()->pos());
    // Counts the clicks the pill or any of its parts receives.
    class ClickCounter final : public QObject {
    public:
        explicit ClickCounter(QWidget& pill) : pill_(pill) {}
        int releases = 0;
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (event->type() == QEvent::MouseButtonRelease && widget != nullptr &&
                (widget == &pill_ || pill_.isAncestorOf(widget))) {
                ++releases;
            }
            return false;
        }

    private:
        QWidget& pill_;
    } clicks(*controller.window());
    qApp->installEventFilter(&clicks);
    // A click sent while the window manager still places the pill can miss
    // it; the pointer clicks again until one lands.
    for (int attempt = 0; attempt < 5 && clicks.releases == 0; ++attempt) {
        const QPoint centre = controller.window()->mapToGlobal(QPoint(196, 44));
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(centre.x()),
                           QString::number(centre.y()), QStringLiteral("click"),
                           QStringLiteral("1")});
        waitUntil([&] { return clicks.releases > 0; }, 1'000);
    }
    ASSERT_GT(clicks.releases, 0);
    QApplication::processEvents();
    EXPECT_TRUE(isActive(target.winId()));
    EXPECT_NE(QApplication::activeWindow(), controller.window());
}

// Whether the window manager shows `window` now: it is in the normal
// state of WM_STATE, as a manager sets it once it has mapped the window.
bool isShownByManager(unsigned long window) {
    const QList<unsigned long> state = dantrel::test::X11TestDisplay().items(window, "WM_STATE");
    return !state.isEmpty() && state.first() == NormalState;
}

TEST(RecordingPillTaskbar, StaysOutOfTheTaskbarAndPagerAtEveryShow) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    test::AppStateHarness harness;
    AppState& state = harness.makeState();
    RecordingPillWindowController::Environment environment;
    environment.clock = &harness.clock;
    environment.windowHints = FloatingWindowHints::standard();
    environment.desktop = DesktopActions::standard();
    RecordingPillWindowController controller(state, {}, environment);
    for (int show = 1; show <= 10; ++show) {
        SCOPED_TRACE(testing::Message() << "show " << show);
        state.setRecordingState(RecordingState::starting());
        controller.showPill();
        const unsigned long window = controller.window()->winId();
        ASSERT_TRUE(waitUntil([&] { return isShownByManager(window); }));
        const QStringList states = atomProperty(window, "_NET_WM_STATE");
        for (const char* expected :
             {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"}) {
            EXPECT_TRUE(states.contains(QLatin1StringView(expected)))
                << expected << " missing from " << states.join(u' ').toStdString();
        }
        // The recording ends; the pill fades and the window manager
        // withdraws the window before the next show.
        state.setRecordingState(RecordingState::idle());
        harness.clock.advance(milliseconds(400));
        ASSERT_FALSE(controller.isVisible());
        ASSERT_TRUE(waitUntil([&] { return !isShownByManager(window); }));
    }
}

} // namespace
} // namespace velmora
