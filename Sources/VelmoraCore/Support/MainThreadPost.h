#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <utility>

namespace velmora {

// Runs work(*target) on the main thread in a later turn, unless target is
// gone by then. Usable from any thread.
template <typename Target, typename Work>
void postToMainThread(QPointer<Target> target, Work work) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target = std::move(target), work = std::move(work)] {
            if (target) {
                work(*target);
            }
        },
        Qt::QueuedConnection);
}

} // namespace velmora
