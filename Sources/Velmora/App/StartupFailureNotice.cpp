/*
 * Prints the sentence to stderr first, so it is out whatever happens to the notification, then
 * blocks in a local event loop until the notifier calls back or the time limit passes.
 */
#include "StartupFailureNotice.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace velmora {

void StartupFailureNotice::show(const QString& sentence, int argc, char** argv,
                                const QString& notificationService) {
    std::fprintf(stderr, "dantrel: %s\n", qUtf8Printable(sentence));
    std::optional<QCoreApplication> application;
    if (QCoreApplication::instance() == nullptr) {
        application.emplace(argc, argv);
    }
    FreedesktopNotifier notifier(notificationService);
    NotificationRequest request;
    request.identifier = QStringLiteral("startup-failure");
    request.title = QStringLiteral("Dantrel");
    request.body = sentence;
    QEventLoop waiting;
    bool answered = false;
    notifier.add(request, [&](const std::optional<QString>&) {
        answered = true;
        waiting.quit();
    });
    // The callback may already have run inside add(). Quitting a loop that is not running has no
    // effect, so exec() would then wait the full 2000 ms.
    if (!answered) {
        QTimer::singleShot(notificationTimeLimitMilliseconds, &waiting, &QEventLoop::quit);
        waiting.exec();
    }
}

} // namespace velmora
