#pragma once

#include <QByteArray>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace dantrel::test {

// The sound server's default output belongs to every test process at once:
// a test that changes it holds this turn, and test processes running side
// by side take turns through a lock file beside the server. The turn ends
// when the object goes away.
class DefaultSinkTurn {
public:
    DefaultSinkTurn()
        : descriptor_(::open(lockFile().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (descriptor_ >= 0) {
            while (::flock(descriptor_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~DefaultSinkTurn() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    DefaultSinkTurn(const DefaultSinkTurn&) = delete;
    DefaultSinkTurn& operator=(const DefaultSinkTurn&) = delete;

    bool isHeld() const { return descriptor_ >= 0; }

private:
    static QByteArray lockFile() {
        const QByteArray folder = qgetenv("PULSE_RUNTIME_PATH");
        return (folder.isEmpty() ? QByteArray("/tmp") : folder) + "/dantrel-default-sink.lock";
    }

    int descriptor_;
};

} // namespace dantrel::test
