#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace dantrel::test {

// A test that holds a desktop session of its own (its compositor, its
// portal frontend and backend, the program installed as a desktop
// application): skipped where the machine lacks the desktop's pieces.
template <typename Session>
class DesktopSessionTest : public testing::Test {
protected:
    void SetUp() override {
        if (const QString why = Session::unavailability(); !why.isEmpty()) {
            GTEST_SKIP() << why.toStdString();
        }
    }

    // Starts the session; false (with the test skipped or failed) when it
    // does not run.
    template <typename... Arguments>
    static bool startSession(std::optional<Session>& session, Arguments&&... arguments) {
        launch(session, std::forward<Arguments>(arguments)...);
        return !testing::Test::IsSkipped() && !testing::Test::HasFatalFailure();
    }

private:
    template <typename... Arguments>
    static void launch(std::optional<Session>& session, Arguments&&... arguments) {
        session.emplace(std::forward<Arguments>(arguments)...);
        if (session->lacksAppScope()) {
            GTEST_SKIP() << session->failure().toStdString();
        }
        ASSERT_TRUE(session->isRunning()) << session->failure().toStdString();
    }
};

} // namespace dantrel::test
