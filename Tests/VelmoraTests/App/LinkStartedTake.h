#pragma once

#include "Support/DictatingInstance.h"
#include "Support/InterruptedTake.h"
#include "Support/PrivatePulseServer.h"
#include "Support/ScopedEnvironmentVariable.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <optional>

namespace velmora::test {

// The real program recording from a sound server of the test's own, its take
// started from a velmora://record link. The server's steady tone is the
// microphone; the test may kill, freeze or resume the server. Everything it
// set up goes away with the object.
class LinkStartedTake {
public:
    explicit LinkStartedTake(const QString& logName);

    // Launches the instance, starts the take and waits until its file holds
    // `seconds` of audio; a gtest failure says what did not happen.
    void start(double seconds);

    dantrel::test::PrivatePulseServer& server() { return server_; }
    dantrel::test::DictatingInstance& instance() { return instance_; }
    // The take under way; set once start() got through.
    const dantrel::test::InterruptedTake& take() const { return *take_; }

private:
    static QByteArray runtimeFolder();

    dantrel::test::PrivatePulseServer server_;
    dantrel::test::ScopedEnvironmentVariable runtime_{"XDG_RUNTIME_DIR", runtimeFolder()};
    dantrel::test::ScopedEnvironmentVariable pulse_{"PULSE_SERVER",
                                                    server_.serverAddress().toLocal8Bit()};
    dantrel::test::ScopedEnvironmentVariable session_{"XDG_SESSION_TYPE", "x11"};
    dantrel::test::ScopedEnvironmentVariable platform_{"QT_QPA_PLATFORM", "xcb"};
    dantrel::test::DictatingInstance instance_;
    std::optional<dantrel::test::InterruptedTake> take_;
};

} // namespace velmora::test
