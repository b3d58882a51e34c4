#include "Support/PrivateXServer.h"
#include "VelmoraCore/Platform/X11/X11ConnectionLossHandler.h"
#include "VelmoraCore/Platform/X11/X11Display.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

namespace velmora {
namespace X11ConnectionLossHandlerTests {

constexpr int lossRoadStatus = 7;

// What another library might put in front of the handler later: it notes
// the loss and returns, leaving the end to the connection's exit.
int returningHandler(Display* /*display*/) {
    return 0;
}

// In the death test's child: a connection of the platform layer to a server
// that is killed, then used.
void breakAConnection(bool anotherHandlerInFront) {
    dantrel::test::PrivateXServer server;
    if (!server.isRunning()) {
        std::_Exit(2);
    }
    const X11Display connection(server.displayName());
    const X11ConnectionLossHandler handler([] {
        std::fputs("the display is gone\n", stderr);
        ::_exit(lossRoadStatus);
    });
    if (anotherHandlerInFront) {
        XSetIOErrorHandler(returningHandler);
    }
    server.kill();
    XSync(connection.get(), False);
    XSync(connection.get(), False);
    std::_Exit(3);
}

} // namespace X11ConnectionLossHandlerTests

using namespace X11ConnectionLossHandlerTests;

// Without the handler, Xlib ends the process with exit(1) on the thread that
// noticed, and nothing is saved.
TEST(X11ConnectionLossHandlerTest, ABrokenConnectionTakesTheLossRoad) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        bool anotherHandlerInFront;
    } cases[] = {{"the process-wide handler", false},
                 {"the connection's own exit, behind a later handler", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(breakAConnection(c.anotherHandlerInFront),
                    testing::ExitedWithCode(lossRoadStatus), "the display is gone");
    }
}

} // namespace velmora
