/*
 * Swaps in a process-wide Qt message handler for the lifetime of one object and collects the
 * matching messages in static storage. The storage is static because Qt's handler is a plain
 * function that gets no object. All instances share it, so a new capture clears what an earlier
 * one recorded, and nested captures must end in reverse order to restore the right handler.
 */
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <mutex>
#include <utility>

namespace dantrel::test {

// Records the messages of one logging category (every category for an empty
// name) while it exists, from any thread.
class LogCapture {
public:
    explicit LogCapture(QString category) {
        const std::lock_guard lock(mutex());
        state().category = std::move(category);
        state().messages.clear();
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Returns a copy made under the lock, so other threads may go on logging while the test reads
    // it.
    QList<std::pair<QtMsgType, QString>> messages() const {
        const std::lock_guard lock(mutex());
        return state().messages;
    }

private:
    struct State {
        QString category;
        QList<std::pair<QtMsgType, QString>> messages;
    };

    static std::mutex& mutex() {
        static std::mutex instance;
        return instance;
    }
    static State& state() {
        static State instance;
        return instance;
    }
    // Messages of other categories are dropped here, not passed on to the previous handler.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        const std::lock_guard lock(mutex());
        if (state().category.isEmpty() || state().category == QLatin1String(context.category)) {
            state().messages.append({type, text});
        }
    }

    QtMessageHandler previous_;
};

} // namespace dantrel::test
