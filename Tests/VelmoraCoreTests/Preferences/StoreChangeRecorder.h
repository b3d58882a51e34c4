#pragma once

#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QEventLoop>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace velmora::test {

// Records, on the main thread, the keys a store signals as changed. Writes
// made on other threads arrive through the main event loop.
class StoreChangeRecorder {
public:
    explicit StoreChangeRecorder(const UserDefaultsStore& store) {
        QObject::connect(&store, &UserDefaultsStore::valueChanged, &receiver_,
                         [this](const QString& key) {
                             keys_.append(key);
                             if (keys_.size() >= awaited_) {
                                 loop_.quit();
                             }
                         });
    }

    // Runs the event loop until count keys have arrived, or gives up after a
    // generous guard so a missing signal fails the test instead of hanging.
    bool waitForCount(qsizetype count) {
        awaited_ = count;
        if (keys_.size() < count) {
            QTimer::singleShot(10'000, &loop_, &QEventLoop::quit);
            loop_.exec();
        }
        return keys_.size() >= count;
    }

    const QStringList& keys() const { return keys_; }

private:
    QObject receiver_;
    QEventLoop loop_;
    QStringList keys_;
    qsizetype awaited_ = 0;
};

} // namespace velmora::test
