/*
 * Runs a real sway without screen or input devices, in a private folder under /tmp, for tests that
 * need a full compositor. The constructor writes a configuration, starts sway directly or through
 * a helper that lowers root's rights, waits for its two sockets and then plugs in a virtual
 * keyboard that stays for the object's life. Clients reach it through clientEnvironment(), while
 * questions about windows and inputs go through swaymsg on the IPC socket. When a step of the
 * start fails, its reason is put in failure_ and sway is killed.
 */
#include "HeadlessSway.h"

#include "Support/EventLoopWait.h"
#include "VelmoraCore/Platform/Wayland/WaylandConnection.h"
#include "VelmoraCore/Platform/Wayland/WaylandVirtualKeyboard.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>

namespace dantrel::test {
namespace {

Q_LOGGING_CATEGORY(headlessSwayLog, "dantrel.test.HeadlessSway")

namespace fs = std::filesystem;

// Each virtual keyboard a keyboard of its own, as a real keyboard beside the
// program's would be.
constexpr char swayConfiguration[] = "seat * keyboard_grouping none\n";

// Whom root is in sway's user namespace: the overflow user, as an unmapped
// root would look there, but mapped, so that its Xwayland may take that
// user's id (an X server drops to its real user before it runs the keymap
// compiler, which fails for an id the namespace has no mapping for).
constexpr char namespaceUser[] = "65534";

struct Account {
    uid_t user;
    gid_t group;
};

// getpwnam returns storage that a later call may overwrite, so the ids are copied out.
std::optional<Account> nobody() {
    const passwd* const entry = getpwnam("nobody");
    if (entry == nullptr) {
        return std::nullopt;
    }
    return Account{entry->pw_uid, entry->pw_gid};
}

// Whether this process may start a program in a user namespace of its own
// (a container may forbid it).
bool userNamespacesWork() {
    // Probed once per process and remembered. A missing unshare gives a negative result from
    // execute, which counts as not working, just as a refusal does.
    static const bool work = QProcess::execute(QStringLiteral("unshare"),
                                               {QStringLiteral("--user"), QStringLiteral("--"),
                                                QStringLiteral("true")}) == 0;
    return work;
}

// mkdtemp makes the folder accessible to its owner alone, which is why start() has to hand it over
// when sway runs as another user.
fs::path makePrivateFolder(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    return pattern;
}

struct Sockets {
    fs::path wayland;
    fs::path ipc;
};

// The compositor's socket among the folder's files (wayland-<n>, beside its
// lock file), and its IPC socket, made after the Wayland one listens, once
// sway is far enough to take clients on both.
std::optional<Sockets> listeningSocketsIn(const fs::path& folder) {
    std::optional<fs::path> wayland;
    std::optional<fs::path> ipc;
    std::error_code error;
    // A folder that cannot be read gives an empty loop, and so no sockets.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // Passes over the lock file, whose name starts with wayland- as well: of wayland-1 and
        // wayland-1.lock only the first is a socket.
        if (!entry.is_socket(error)) {
            continue;
        }
        if (name.starts_with("wayland-")) {
            wayland = entry.path();
        } else if (name.starts_with("sway-ipc.")) {
            ipc = entry.path();
        }
    }
    // One socket alone means sway is still starting; the caller asks again.
    if (!wayland || !ipc) {
        return std::nullopt;
    }
    return Sockets{*wayland, *ipc};
}

// The keymap a desktop gives a user's keyboard: xkeyboard-config's US
// layout, as sway compiles it for a keyboard it has no settings for. Empty
// when xkbcommon cannot compile it.
QByteArray desktopKeymapText() {
    // The flag keeps XKB_DEFAULT_LAYOUT and its like in the tester's environment from changing the
    // keymap.
    const std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(
        xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES), &xkb_context_unref);
    if (!context) {
        return {};
    }
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    const std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap(
        xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS),
        &xkb_keymap_unref);
    if (!keymap) {
        return {};
    }
    // xkbcommon hands over a string from malloc, so it is released with free rather than delete.
    const std::unique_ptr<char, decltype(&std::free)> text(
        xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1), &std::free);
    return text ? QByteArray(text.get()) : QByteArray();
}

QString lastLines(const fs::path& log) {
    QFile file(QString::fromStdString(log.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    // Keeps at most five lines for a failure message: of 8 lines mid(3) leaves the last five, and
    // with 3 lines the max keeps the start at 0.
    return QString::fromLocal8Bit(lines.mid(std::max<qsizetype>(0, lines.size() - 5)).join('\n'));
}

} // namespace

bool HeadlessSway::isInstalled() {
    return !QStandardPaths::findExecutable(QStringLiteral("sway")).isEmpty();
}

HeadlessSway::HeadlessSway() : HeadlessSway(Additions{}) {}

// A failed start still leaves a complete object, so the destructor runs later and removes the
// folders.
HeadlessSway::HeadlessSway(const Additions& additions) {
    if (!start(additions)) {
        kill();
    }
}

HeadlessSway::~HeadlessSway() {
    // The keyboard was created on the connection, so it goes first, and both go while sway is
    // still there.
    heldKeyboard_.reset();
    keyboardConnection_.reset();
    if (sway_.state() != QProcess::NotRunning) {
        // A process stopped by pause() would not act on the terminate signal until it is
        // continued, and the wait below would run out.
        resume();
        sway_.terminate();
        if (!sway_.waitForFinished(5'000)) {
            sway_.kill();
            sway_.waitForFinished(5'000);
        }
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    fs::remove_all(clientRuntime_, ignored);
}

// Starts from the test's own environment and changes just what decides the display. WAYLAND_SOCKET
// has to go because libwayland prefers it to WAYLAND_DISPLAY, and DISPLAY because a client could
// otherwise turn to the tester's X server.
QProcessEnvironment HeadlessSway::clientEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_SOCKET"));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socketPath());
    // A folder other than sway's own, so what clients put there does not mix with sway's files.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                       QString::fromStdString(clientRuntime_.string()));
    return environment;
}

// Ends sway without giving it a chance to clean up, as a crash would. It needs no resume() first,
// since SIGKILL also ends a stopped process.
void HeadlessSway::kill() {
    if (sway_.state() != QProcess::NotRunning) {
        sway_.kill();
        sway_.waitForFinished(5'000);
    }
}

// Freezes sway with its sockets still open, so a client sees a compositor that hangs rather than
// one that has gone. QProcess still counts it as running. The signal reaches sway itself even when
// it was started through unshare or setpriv, as both replace themselves with the program they run.
void HeadlessSway::pause() {
    if (sway_.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(sway_.processId()), SIGSTOP);
    }
}

void HeadlessSway::resume() {
    if (sway_.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(sway_.processId()), SIGCONT);
    }
}

// The order matters: the configuration must exist before sway starts, the keyboard needs the
// Wayland socket, and the Xwayland question needs the IPC socket. Each false return sets failure_
// first.
bool HeadlessSway::start(const Additions& additions) {
    folder_ = makePrivateFolder("dantrel-sway");
    clientRuntime_ = makePrivateFolder("dantrel-wayland-client");
    const fs::path configuration = folder_ / "config";
    {
        std::ofstream file(configuration);
        // With force, Xwayland starts along with sway instead of at the first X client, so its
        // display can be asked for right away.
        file << (additions.xwayland ? "xwayland force\n" : "xwayland disable\n")
             << swayConfiguration;
        for (const QString& line : additions.configuration) {
            file << line.toStdString() << '\n';
        }
    }

    // Built from nothing rather than from the system's environment, so the tester's own display
    // variables do not reach sway.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"),
                       qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(folder_.string()));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(folder_.string()));
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    // Inserted last, so a test can replace any of the values above.
    environment.insert(additions.environment);
    sway_.setProcessEnvironment(environment);
    sway_.setWorkingDirectory(QString::fromStdString(folder_.string()));
    const fs::path log = folder_ / "sway.log";
    sway_.setStandardOutputFile(QString::fromStdString(log.string()));
    sway_.setStandardErrorFile(QString::fromStdString(log.string()));

    const QStringList swayCommand{QStringLiteral("sway"), QStringLiteral("-c"),
                                  QString::fromStdString(configuration.string())};
    // An ordinary user starts sway directly; root goes through a user namespace if it can get one,
    // and otherwise through the user nobody.
    if (geteuid() != 0) {
        sway_.start(swayCommand.first(), swayCommand.mid(1));
    } else if (userNamespacesWork()) {
        sway_.start(QStringLiteral("unshare"),
                    QStringList{QStringLiteral("--user"),
                                QStringLiteral("--map-user=") + QLatin1StringView(namespaceUser),
                                QStringLiteral("--map-group=") + QLatin1StringView(namespaceUser),
                                QStringLiteral("--")} +
                        swayCommand);
    } else {
        // Without user namespaces sway runs as nobody, in a folder nobody
        // owns: root's clients still connect, but what its bindings run is
        // nobody's.
        runsAsTestUser_ = false;
        const std::optional<Account> account = nobody();
        // sway has to create its sockets in this folder, which until now only root may enter.
        if (!account || chown(folder_.c_str(), account->user, account->group) != 0) {
            failure_ = QStringLiteral("no user nobody to run sway as");
            return false;
        }
        // The configuration stays root's, so it has to be readable by others whatever umask it was
        // created under.
        fs::permissions(configuration, fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read | fs::perms::others_read);
        sway_.start(QStringLiteral("setpriv"),
                    QStringList{QStringLiteral("--reuid=%1").arg(account->user),
                                QStringLiteral("--regid=%1").arg(account->group),
                                QStringLiteral("--clear-groups"), QStringLiteral("--")} +
                        swayCommand);
    }
    // Shows only that the first program ran, be it sway, unshare or setpriv. A sway that gives up
    // afterwards is noticed in waitForSocket().
    if (!sway_.waitForStarted(10'000)) {
        failure_ = QStringLiteral("sway did not start: ") + sway_.errorString();
        return false;
    }
    if (!waitForSocket()) {
        failure_ = QStringLiteral("sway opened no socket: ") + lastLines(log);
        return false;
    }
    const QByteArray keymap = desktopKeymapText();
    if (keymap.isEmpty()) {
        failure_ = QStringLiteral("xkbcommon compiled no US keymap (is xkb-data installed?)");
        return false;
    }
    keyboardConnection_ =
        std::make_shared<velmora::WaylandConnection>(headlessSwayLog(), socketPath());
    // Keeps a keyboard on the seat for as long as the object lives, so clients find one there
    // before a test adds its own. keyboardCount() includes it.
    heldKeyboard_ = velmora::WaylandVirtualKeyboard::create(*keyboardConnection_, keymap);
    // The roundtrip returns once sway has handled the requests sent so far, so the keyboard is in
    // place when start() ends.
    if (!heldKeyboard_ || !keyboardConnection_->roundtrip(std::chrono::seconds(5))) {
        failure_ = QStringLiteral("sway took no virtual keyboard: ") + lastLines(log);
        return false;
    }
    if (additions.xwayland && !readXwaylandDisplay()) {
        failure_ = QStringLiteral("sway named no Xwayland display: ") + lastLines(log);
        return false;
    }
    return true;
}

bool HeadlessSway::waitForSocket() {
    runEventLoopUntil(
        [this] {
            if (const std::optional<Sockets> sockets = listeningSocketsIn(folder_)) {
                socket_ = sockets->wayland;
                ipcSocket_ = sockets->ipc;
                return true;
            }
            // Also ends the wait when sway has died, instead of letting the full ten seconds pass;
            // the return below tells the two cases apart.
            return sway_.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(10));
    return !socket_.empty() && sway_.state() == QProcess::Running;
}

// sway names its Xwayland's display only in the variables of the commands it
// runs: one of them writes it down.
bool HeadlessSway::readXwaylandDisplay() {
    const fs::path file = folder_ / "xwayland-display";
    // Written under another name and then moved, so the file never exists half written: once the
    // wait below sees it, its content is complete.
    const QString command = QStringLiteral("exec printf %s \"$DISPLAY\" > '%1.partial' && mv "
                                           "'%1.partial' '%1'")
                                .arg(QString::fromStdString(file.string()));
    if (!message({command})) {
        return false;
    }
    runEventLoopUntil(
        [&] {
            std::error_code error;
            return fs::exists(file, error) || sway_.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(10));
    QFile written(QString::fromStdString(file.string()));
    if (written.open(QIODevice::ReadOnly)) {
        xwaylandDisplay_ = QString::fromLocal8Bit(written.readAll()).trimmed();
    }
    // A display looks like :1. A file that never came leaves the string empty, and a sway without
    // Xwayland writes no such name, so both give false.
    return xwaylandDisplay_.startsWith(u':');
}

// Starts one swaymsg per call and blocks until it ends, for ten seconds at most. A paused sway
// does not answer, so a call between pause() and resume() yields nothing.
std::optional<QByteArray> HeadlessSway::message(const QStringList& arguments) const {
    QProcess swaymsg;
    swaymsg.start(QStringLiteral("swaymsg"),
                  QStringList{QStringLiteral("-s"), QString::fromStdString(ipcSocket_.string()),
                              QStringLiteral("-r")} +
                      arguments);
    // A timeout, a crash and a non-zero exit code, which swaymsg also gives when sway rejects a
    // command, all count as failure.
    if (!swaymsg.waitForFinished(10'000) || swaymsg.exitStatus() != QProcess::NormalExit ||
        swaymsg.exitCode() != 0) {
        qCWarning(headlessSwayLog)
            << "swaymsg" << arguments << "failed:" << swaymsg.readAllStandardError();
        return std::nullopt;
    }
    return swaymsg.readAllStandardOutput();
}

// An empty list can mean that no window is open or that sway did not answer; the warning from
// message() shows which.
QList<SwayView> HeadlessSway::views() const {
    const std::optional<QByteArray> tree =
        message({QStringLiteral("-t"), QStringLiteral("get_tree")});
    return tree ? SwayView::inTree(QJsonDocument::fromJson(*tree).object()) : QList<SwayView>{};
}

// Counts devices by type, so inputs of keyboard, pointer and keyboard give 2. As with views(), a
// failed question looks like none: it gives 0.
qsizetype HeadlessSway::keyboardCount() const {
    const std::optional<QByteArray> inputs =
        message({QStringLiteral("-t"), QStringLiteral("get_inputs")});
    if (!inputs) {
        return 0;
    }
    qsizetype keyboards = 0;
    for (const QJsonValue& input : QJsonDocument::fromJson(*inputs).array()) {
        if (input.toObject().value(QStringLiteral("type")).toString() ==
            QLatin1StringView("keyboard")) {
            ++keyboards;
        }
    }
    return keyboards;
}

} // namespace dantrel::test
