/*
 * Records window events by having a script inside KWin print them to KWin's log, then reading them
 * back from there. The constructor writes the script to the rig's folder, has KWin load and run it
 * over D-Bus, and waits for its first activation report. Nothing is cached: each query parses the
 * whole log again through entries(), and the other queries filter or fold that list. The marker
 * ties the script's lines to the journal that loaded it.
 */
#include "KwinWindowJournal.h"

#include "HeadlessKwin.h"
#include "Support/EventLoopWait.h"

#include <QDBusInterface>
#include <QDBusReply>
#include <QFile>
#include <QUuid>

namespace dantrel::test {
namespace {

// One line per report: the marker, the kind, then the window's process,
// class and caption (last, as it may hold anything but a line break).
constexpr char script[] = R"(
function report(kind, window) {
    if (!window) {
        print("%1|" + kind + "|none");
        return;
    }
    print("%1|" + kind + "|window|" + window.pid + "|" + window.resourceClass + "|" +
          String(window.caption).replace(/\n/g, " "));
}
var windows = workspace.clientList();
for (var i = 0; i < windows.length; i++) {
    report("present", windows[i]);
}
report("activated", workspace.activeClient);
workspace.clientAdded.connect(function (window) { report("added", window); });
workspace.clientActivated.connect(function (window) { report("activated", window); });
)";

// Turns one log line into an entry, or nothing when it isn't a report. With M as the marker,
// "M|added|window|42|kate|a|b" gives kind added, process 42, class "kate" and caption "a|b". Text
// before the marker is ignored.
std::optional<KwinWindowJournal::Entry> entryOf(QStringView line, QStringView marker) {
    const qsizetype at = line.indexOf(marker);
    if (at < 0) {
        return std::nullopt;
    }
    // The extra 1 skips the bar after the marker. A line that only mentions the marker, such as
    // one with the script's file name, gives a single field and is dropped below.
    const QList<QStringView> fields = line.mid(at + marker.size() + 1).split(u'|');
    if (fields.size() < 2) {
        return std::nullopt;
    }
    KwinWindowJournal::Entry entry;
    if (fields[0] == u"added") {
        entry.kind = KwinWindowJournal::Entry::Kind::added;
    } else if (fields[0] == u"activated") {
        entry.kind = KwinWindowJournal::Entry::Kind::activated;
    }
    // A "none" report keeps its entry but leaves the window empty, which is how the loss of an
    // active window is told.
    if (fields[1] == u"window" && fields.size() >= 5) {
        QStringList caption;
        // A caption may itself contain bars, so all fields from the fifth on are joined again.
        for (qsizetype i = 4; i < fields.size(); ++i) {
            caption << fields[i].toString();
        }
        entry.window = KwinWindowJournal::Window{fields[2].toLongLong(), fields[3].toString(),
                                                 caption.join(u'|')};
    }
    return entry;
}

} // namespace

// The marker holds a fresh UUID and serves as file name, script name and line prefix, so journals
// on the same KWin don't read each other's reports.
KwinWindowJournal::KwinWindowJournal(const HeadlessKwin& kwin)
    : kwin_(kwin)
    , marker_(QStringLiteral("dantrel-windows-") + QUuid::createUuid().toString(QUuid::Id128)) {
    const QString file =
        QString::fromStdString((kwin.folder() / (marker_.toStdString() + ".js")).string());
    QFile output(file);
    const QByteArray text = QString::fromLatin1(script).arg(marker_).toUtf8();
    if (!output.open(QIODevice::WriteOnly) || output.write(text) != text.size()) {
        failure_ = QStringLiteral("cannot write the KWin script");
        return;
    }
    // Flushes the buffered text to disk before KWin, a separate process, reads the file.
    output.close();
    const QDBusConnection bus = kwin.connect();
    QDBusInterface scripting(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                             QStringLiteral("org.kde.kwin.Scripting"), bus);
    const QDBusReply<int> id = scripting.call(QStringLiteral("loadScript"), file, marker_);
    if (!id.isValid() || id.value() < 0) {
        failure_ = QStringLiteral("KWin did not load the script: ") + id.error().message();
        return;
    }
    // KWin 5.27 names a loaded script's object by its number alone; later
    // releases put it under /Scripting.
    for (const QString& path : {QStringLiteral("/%1").arg(id.value()),
                                QStringLiteral("/Scripting/Script%1").arg(id.value())}) {
        QDBusInterface loaded(QStringLiteral("org.kde.KWin"), path,
                              QStringLiteral("org.kde.kwin.Script"), bus);
        // A call to an object that isn't there comes back as an error, which moves on to the other
        // path. If both fail, the wait below runs out and reports it.
        if (loaded.call(QStringLiteral("run")).type() != QDBusMessage::ErrorMessage) {
            break;
        }
    }
    // The script reports the active window last in its start-up, even when there is none, so this
    // entry shows that the windows already open were reported before it.
    running_ = runEventLoopUntil([this] {
        return std::ranges::any_of(entries(),
                                   [](const Entry& e) { return e.kind == Entry::Kind::activated; });
    });
    if (!running_) {
        failure_ = QStringLiteral("the KWin script reported nothing:\n") + kwin.diagnostics();
    }
}

QList<KwinWindowJournal::Entry> KwinWindowJournal::entries() const {
    QList<Entry> entries;
    // Kept in a local because the views split from it point into its text.
    const QString log = kwin_.kwinLog();
    for (const QStringView line : QStringView(log).split(u'\n')) {
        if (const std::optional<Entry> entry = entryOf(line, marker_)) {
            entries.append(*entry);
        }
    }
    return entries;
}

QList<KwinWindowJournal::Window> KwinWindowJournal::addedWindows() const {
    QList<Window> windows;
    for (const Entry& entry : entries()) {
        // Windows that were open before the script ran are of kind present and left out. Closed
        // windows stay in the list, as closings aren't reported.
        if (entry.kind == Entry::Kind::added && entry.window) {
            windows.append(*entry.window);
        }
    }
    return windows;
}

std::optional<KwinWindowJournal::Window> KwinWindowJournal::activeWindow() const {
    std::optional<Window> active;
    for (const Entry& entry : entries()) {
        if (entry.kind == Entry::Kind::activated) {
            // The last report wins, even an empty one: "kate" followed by "none" gives no active
            // window.
            active = entry.window;
        }
    }
    return active;
}

bool KwinWindowJournal::waitUntilActive(const QString& resourceClass,
                                        std::chrono::milliseconds timeout) const {
    return runEventLoopUntil(
        [&] {
            // Looks at the newest state on each check, so a window that was active only between
            // two checks doesn't end the wait.
            const std::optional<Window> active = activeWindow();
            return active && active->resourceClass == resourceClass;
        },
        timeout);
}

} // namespace dantrel::test
