#pragma once

#include <QDir>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace dantrel::test {

// Held by one test process at a time, for state every process shares (the
// sound server's default sink): tests that change it wait for each other
// when ctest runs them side by side. Released when the object goes away.
class InterProcessLock {
public:
    explicit InterProcessLock(const QString& name)
        : descriptor_(::open(
              QDir::temp().filePath(QStringLiteral("dantrel-test-") + name + ".lock").toLocal8Bit(),
              O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (descriptor_ >= 0) {
            while (::flock(descriptor_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~InterProcessLock() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    InterProcessLock(const InterProcessLock&) = delete;
    InterProcessLock& operator=(const InterProcessLock&) = delete;

private:
    int descriptor_;
};

} // namespace dantrel::test
