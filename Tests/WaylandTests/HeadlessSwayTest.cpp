/*
 * Keeps the suite's sway in one function-local pointer that the suite's set-up fills, each test's
 * set-up checks and the tear-down empties.
 */
#include "HeadlessSwayTest.h"

namespace dantrel::test {
namespace {

std::unique_ptr<HeadlessSway>& suiteSway() {
    static std::unique_ptr<HeadlessSway> instance;
    return instance;
}

} // namespace

Q_LOGGING_CATEGORY(waylandTestLog, "dantrel.test.Wayland")

void HeadlessSwayTest::SetUpTestSuite() {
    if (HeadlessSway::isInstalled()) {
        suiteSway() = std::make_unique<HeadlessSway>();
    }
}

void HeadlessSwayTest::TearDownTestSuite() {
    // Emptied here, the pointer can be filled anew by the next suite on this fixture.
    suiteSway().reset();
}

void HeadlessSwayTest::SetUp() {
    if (!suiteSway()) {
        GTEST_SKIP() << "sway is not installed (scripts/setup.sh installs it)";
    }
    // A sway that failed to start still leaves the pointer set, so it gets past the skip above.
    ASSERT_TRUE(suiteSway()->isRunning()) << suiteSway()->failure().toStdString();
}

// Valid only once SetUp has passed: the pointer is null without sway.
HeadlessSway& HeadlessSwayTest::sway() {
    return *suiteSway();
}

std::shared_ptr<velmora::WaylandConnection> HeadlessSwayTest::connectToSway() {
    return std::make_shared<velmora::WaylandConnection>(waylandTestLog(), sway().socketPath());
}

} // namespace dantrel::test
