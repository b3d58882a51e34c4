#pragma once

#include "VelmoraCore/Contracts/Hotkeys/HotkeyCommand.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace velmora {

// The running instance's end of the single-instance socket: answers each
// later launch of the same user, reads its one message (at most 64 KB and
// 32 links), hands the links to the application on the main thread, or asks
// for the reopen rule when a launch brought none, and then acknowledges. A
// hotkey command (`dantrel --hotkey press`) goes to the hotkey, and is
// refused when the hotkey could not take it, or when it is read too late:
// its launch waits for the answer until SingleInstanceGuard::answerTimeout
// after its launch time, then says it failed and exits 1 (a refusal says
// why, where the hotkey tells: SingleInstanceMessage), so a command read
// within answerMargin of that deadline or past it (the instance was busy)
// is dropped with a log line and never acted on.
// Anything else (garbage, an oversized or half-sent message, a peer that
// leaves midway or of another user, a link that does not parse) ends in one
// log line and changes nothing.
class SingleInstanceServer final : public QObject {
public:
    struct Handlers {
        std::function<void(const QList<QUrl>&)> open;
        std::function<void()> reopen;
        // True when the command reached the hotkey.
        std::function<bool(const LaunchedHotkeyCommand&)> hotkey;
        // Whether the hotkey takes a command now; when it does, the launch
        // is answered before the command is acted on. None: the answer
        // follows the act.
        std::function<bool()> takesHotkey;
        // Why the hotkey takes no command now, for the launch to print with
        // the refusal; none or empty: the refusal alone.
        std::function<QString()> hotkeyRefusal;
    };

    // How long a launch may take to send its message.
    static constexpr std::chrono::seconds readTimeout{5};
    // The time the answer to a hotkey command may take on its way back.
    static constexpr std::chrono::milliseconds answerMargin{500};

    SingleInstanceServer(std::filesystem::path socketPath, Handlers handlers,
                         ContinuousClock& clock, QObject* parent = nullptr);
    ~SingleInstanceServer() override;

    // Listens at the socket path, replacing a socket a crashed instance left
    // there. Call only while holding the instance lock. False, with a log
    // line, when the socket cannot be made.
    bool listen();

    // The links that parse, in order; each one that does not is dropped with
    // a log line.
    static QList<QUrl> parsedLinks(const QStringList& links);

private:
    struct Pending;

    void accept();
    void readFrom(QLocalSocket* socket);
    void handle(QLocalSocket* socket, const QStringList& links);
    void handleHotkey(QLocalSocket* socket, const LaunchedHotkeyCommand& command);
    void answer(QLocalSocket* socket, char answer, const QString& reason = {});
    void refuse(QLocalSocket* socket, const QString& problem);
    void forget(QLocalSocket* socket);

    std::filesystem::path socketPath_;
    Handlers handlers_;
    ContinuousClock& clock_;
    std::unique_ptr<QLocalServer> server_;
    std::map<QLocalSocket*, std::unique_ptr<Pending>> pending_;
};

} // namespace velmora
