#pragma once

#include <QByteArray>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Keeps one running Dantrel per user. The first launch takes a lock file in
// the user's runtime folder and becomes the instance; a later launch hands
// its links to that instance over its local socket, waits for the answer and
// exits. Runs before the application object exists (no display, no event
// loop): plain POSIX calls only.
class SingleInstanceGuard {
public:
    // Where the lock and the socket live.
    struct Location {
        std::filesystem::path folder;
        // One instance per user and X display: an instance can show its
        // windows on its own display only.
        std::string name = "dantrel-instance";

        std::filesystem::path socketPath() const { return folder / (name + ".socket"); }
        std::filesystem::path lockPath() const { return folder / (name + ".lock"); }

        // $XDG_RUNTIME_DIR when it is a folder of this user's, otherwise a
        // private folder (mode 0700) under the temporary folder; none when
        // no such folder can be had. Named after $DISPLAY.
        static std::optional<Location> standard();
        // The name for an X display ("dantrel-instance" without one).
        static std::string nameForDisplay(std::string_view display);
    };

    // How a launch ends when another instance runs.
    struct Forwarded {
        int exitCode = 0;
        // What to tell the user; empty on success.
        std::string message;
    };

    // The answer of the running instance to a handed-over message.
    enum class Delivery {
        acknowledged,
        refused,
        // Nobody listens at the socket.
        noInstance,
        timedOut,
    };

    static constexpr std::chrono::milliseconds answerTimeout{5000};

    SingleInstanceGuard(SingleInstanceGuard&& other) noexcept;
    SingleInstanceGuard& operator=(SingleInstanceGuard&&) = delete;
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;
    ~SingleInstanceGuard();

    struct Claim;
    // Becomes the instance (the guard, held for the life of the process) or
    // hands links to the running one (how to exit). Two launches at once
    // leave one instance: the one that takes the lock; the other waits for it
    // to listen. Gives up after timeout.
    static Claim claim(const Location& location, const std::vector<std::string>& links,
                       std::chrono::milliseconds timeout = answerTimeout);
    // The same with an encoded SingleInstanceMessage (a hotkey command),
    // giving up timeout after since (a hotkey command's launch time, which
    // the running instance reads the same deadline from).
    static Claim claimWithMessage(
        const Location& location, const QByteArray& message,
        std::chrono::milliseconds timeout = answerTimeout,
        std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now());

    // What the running instance answered: how, and why it refused, where it
    // says (SingleInstanceMessage's refusal reason).
    struct Answer {
        Delivery delivery = Delivery::noInstance;
        std::string refusalReason;
    };
    // Sends one encoded message to the socket and waits for the answer until
    // deadline.
    static Answer exchange(const std::filesystem::path& socketPath, const QByteArray& message,
                           std::chrono::steady_clock::time_point deadline);
    // The same, without the refusal's reason.
    static Delivery deliver(const std::filesystem::path& socketPath, const QByteArray& message,
                            std::chrono::steady_clock::time_point deadline);

    // The arguments of a launch that are links: every one that is not an
    // option or the value of one of the toolkit's options.
    static std::vector<std::string> linkArguments(int argc, const char* const* argv);

    const Location& location() const { return location_; }

private:
    SingleInstanceGuard(Location location, int lockDescriptor);

    Location location_;
    int lockDescriptor_ = -1;
};

// The outcome of a launch: the instance's guard, or how the launch ends.
struct SingleInstanceGuard::Claim {
    std::optional<SingleInstanceGuard> guard;
    std::optional<Forwarded> forwarded;
};

} // namespace velmora
