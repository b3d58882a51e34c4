#include "Support/PrivateXServer.h"
#include "Velmora/App/DisplayLossExit.h"
#include "VelmoraCore/Support/Process/ProcessExitRescue.h"

#include <QtGlobal>

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace velmora {
namespace DisplayLossExitTests {

// In the death test's child: the rescue holds a hook that says it ran, the
// exit road is in place, and the display goes the way `loseDisplay` has it.
void loseTheDisplay(const std::function<void()>& loseDisplay) {
    ProcessExitRescue rescue;
    const ProcessExitRescue::Registration take =
        rescue.add([] { std::fputs("the take was saved\n", stderr); });
    const DisplayLossExit exit(rescue);
    loseDisplay();
    std::fputs("still running\n", stderr);
    std::_Exit(9);
}

void qtWarns() {
    // Some other warning first: it passes and changes nothing.
    qWarning("QXcbConnection: XCB error: 3 (BadWindow)");
    qWarning("The X11 connection broke (error 1). Did the X11 server die?");
}

void anXlibConnectionBreaks() {
    dantrel::test::PrivateXServer server;
    Display* const display = XOpenDisplay(server.displayName().toLocal8Bit().constData());
    if (display == nullptr) {
        std::_Exit(2);
    }
    server.kill();
    XSync(display, False);
    XSync(display, False);
}

} // namespace DisplayLossExitTests

using namespace DisplayLossExitTests;

TEST(DisplayLossExitTest, EachRoadOutOfALostDisplaySavesTheTakeAndEndsWithOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        std::function<void()> loseDisplay;
        // What the child wrote: messages still reach the handler that was
        // there before, and the last line says the display went.
        const char* said;
    } cases[] = {
        {"Qt's warning of a broken connection", qtWarns,
         "BadWindow(.|\n)*The X11 connection broke(.|\n)*the take was saved\n"
         "dantrel: The X11 connection broke: the display went away, so Dantrel ends\\.\n$"},
        {"Xlib's broken connection", anXlibConnectionBreaks,
         "the take was saved\n"
         "dantrel: The X11 connection broke: the display went away, so Dantrel ends\\.\n$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(loseTheDisplay(c.loseDisplay), testing::ExitedWithCode(1), c.said);
    }
}

// Any other exit() while the road is in place still saves the take, and
// keeps its own status; the display is still there, so nothing says it went.
TEST(DisplayLossExitTest, AnotherExitSavesTheTakeAndKeepsItsStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(loseTheDisplay([] { std::exit(4); }), testing::ExitedWithCode(4),
                "^the take was saved\n$");
}

} // namespace velmora
