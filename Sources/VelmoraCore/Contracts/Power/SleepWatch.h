#pragma once

#include <QObject>

namespace velmora {

// Announces that the computer is about to sleep. Lives on the main thread.
class SleepWatch : public QObject {
    Q_OBJECT

public:
    explicit SleepWatch(QObject* parent = nullptr) : QObject(parent) {}

Q_SIGNALS:
    void willSleep();
};

} // namespace velmora
