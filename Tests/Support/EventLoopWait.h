#pragma once

#include "Support/LoadScaledTime.h"

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

namespace dantrel::test {

// Runs the main thread's event loop until `done` holds or `timeout` passes,
// for work that finishes outside the test's control (a bus peer's answer, a
// sound server, another process). Returns whether `done` held. The timeout
// is the one for an idle machine: it stretches with the load (loadScaled).
//
// Kept in this header alone so tests of any module can use it.
inline bool runEventLoopUntil(const std::function<bool()>& done,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    if (done()) {
        return true;
    }
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    poll.start(std::chrono::milliseconds(2));
    QTimer::singleShot(loadScaled(timeout), &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

} // namespace dantrel::test
