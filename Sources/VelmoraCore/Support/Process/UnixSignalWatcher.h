#pragma once

#include <QObject>

#include <initializer_list>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace velmora {

// Turns POSIX signals (SIGTERM, SIGINT, SIGHUP) into a Qt signal on the
// thread that owns the watcher. The handler itself only writes the signal
// number into a pipe, which is all a signal handler may safely do. One
// watcher exists per process.
class UnixSignalWatcher : public QObject {
    Q_OBJECT

public:
    explicit UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~UnixSignalWatcher() override;

Q_SIGNALS:
    void signalReceived(int signalNumber);

private:
    void readPendingSignals();

    std::vector<int> signalNumbers_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace velmora
