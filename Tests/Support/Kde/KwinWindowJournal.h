#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace dantrel::test {

class HeadlessKwin;

// KWin's own account of its windows: a KWin script, loaded through
// org.kde.kwin.Scripting, that reports the windows there when it starts,
// then every window KWin adds and every change of the active window, as
// lines in KWin's log. A window that opens and closes between two looks is
// still seen.
class KwinWindowJournal {
public:
    struct Window {
        qint64 processId = 0;
        QString resourceClass;
        QString caption;
        bool operator==(const Window&) const = default;
    };
    struct Entry {
        enum class Kind { present, added, activated };
        Kind kind = Kind::present;
        // Empty when no window is active.
        std::optional<Window> window;
    };

    // Loads and runs the script; isRunning() says whether its first report
    // came.
    explicit KwinWindowJournal(const HeadlessKwin& kwin);

    bool isRunning() const { return running_; }
    const QString& failure() const { return failure_; }

    // Every entry so far, oldest first.
    QList<Entry> entries() const;
    // The windows added since the script started, oldest first.
    QList<Window> addedWindows() const;
    // The active window as last reported.
    std::optional<Window> activeWindow() const;
    // Runs the event loop until the active window is one of `resourceClass`.
    bool waitUntilActive(const QString& resourceClass,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    const HeadlessKwin& kwin_;
    QString marker_;
    QString failure_;
    bool running_ = false;
};

} // namespace dantrel::test
