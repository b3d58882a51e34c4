/*
 * Decides whether a launch becomes the instance or hands its message over and ends. Each attempt
 * talks to the socket first and tries the lock only when nobody listens there, so a running
 * instance is asked before anything is claimed. One deadline bounds the waits for sending, for the
 * answer and for a lock holder that does not listen yet. The guard that comes out owns the lock's
 * descriptor, and the lock lasts as long as that stays open.
 */
#include "SingleInstanceGuard.h"

#include "SingleInstanceMessage.h"

#include <QDir>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How often a launch that lost the race for the lock looks again.
constexpr auto retryStep = 10ms;

// A folder only this user can enter.
bool isPrivateFolder(const std::filesystem::path& folder) {
    struct stat status {};
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::getuid() && (status.st_mode & 0077) == 0;
}

// Leaves the permission bits out, so it can tell a folder whose mode may be corrected from one
// that belongs to somebody else. Because lstat describes a symbolic link itself, a link to a
// folder does not pass.
bool isOwnFolder(const std::filesystem::path& folder) {
    struct stat status {};
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::getuid();
}

// Owns one descriptor and closes it on every way out of a scope; a negative value means there is
// none. After release() the caller has to close it.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return descriptor_; }
    int release() { return std::exchange(descriptor_, -1); }

private:
    int descriptor_;
};

// Rounds up, so 0.3 ms left becomes a wait of 1 ms instead of a busy loop of zero waits. A
// deadline already past gives 0, since poll would take a negative number as waiting forever.
int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// True means the next call on the descriptor will not block, not that it will succeed: poll also
// wakes for a hang-up or an error, which the following send or recv then reports. An interrupted
// wait starts again with only the time that is left.
bool waitFor(int descriptor, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{descriptor, events, 0};
        const int ready = ::poll(&entry, 1, millisecondsUntil(deadline));
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

// What follows a refusal, up to the instance's end of the connection: one
// line of text, at most SingleInstanceMessage::maximumRefusalReasonSize
// bytes; empty from an instance that says nothing more.
std::string refusalReason(int descriptor, Clock::time_point deadline) {
    std::string reason;
    char buffer[256];
    while (reason.size() <
               static_cast<std::size_t>(SingleInstanceMessage::maximumRefusalReasonSize) &&
           waitFor(descriptor, POLLIN, deadline)) {
        const ssize_t received = ::recv(descriptor, buffer, sizeof buffer, 0);
        if (received < 0 && errno == EINTR) {
            continue;
        }
        if (received <= 0) {
            break;
        }
        reason.append(buffer, static_cast<std::size_t>(received));
    }
    // The last chunk can overshoot, since a full buffer may arrive when one byte is still wanted;
    // this cuts the text back to the limit.
    reason.resize(std::min(
        reason.size(), static_cast<std::size_t>(SingleInstanceMessage::maximumRefusalReasonSize)));
    // One line of printable text: a control character ends it.
    const auto end = std::find_if(reason.begin(), reason.end(), [](char character) {
        // Without the cast, bytes of 0x80 and above would be negative where char is signed, and
        // the text would end at its first non-ASCII letter.
        return static_cast<unsigned char>(character) < 0x20;
    });
    reason.erase(end, reason.end());
    return reason;
}

// Takes the lock without waiting; -1 when another process holds it.
int tryLock(const std::filesystem::path& path) {
    // O_CLOEXEC matters because a flock belongs to the open file: a program started later that
    // inherited the descriptor would keep the lock held after this process ends. O_NOFOLLOW makes
    // the open fail when the lock path is a symbolic link.
    FileDescriptor lock(
        ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR));
    if (lock.get() < 0 || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        return -1;
    }
    // Letting the wrapper close the descriptor here would drop the lock just taken.
    return lock.release();
}

} // namespace

std::string SingleInstanceGuard::Location::nameForDisplay(std::string_view display) {
    // ":0" and ":0.0" are the same display.
    const std::size_t colon = display.rfind(':');
    // Searching from the last colon keeps the dots of a host name: "my.host:0.1" becomes
    // "my.host:0", and the name ends up as "dantrel-instance-my.host_0".
    if (colon != std::string_view::npos) {
        const std::size_t dot = display.find('.', colon);
        display = display.substr(0, dot);
    }
    std::string name = "dantrel-instance";
    if (display.empty()) {
        return name;
    }
    name += '-';
    for (const char character : display) {
        const bool plain = std::isalnum(static_cast<unsigned char>(character)) != 0 ||
                           character == '.' || character == '-' || character == '_';
        // A slash also becomes an underscore, so the name stays a single file name inside the
        // folder.
        name += plain ? character : '_';
    }
    return name;
}

std::optional<SingleInstanceGuard::Location> SingleInstanceGuard::Location::standard() {
    const char* display = std::getenv("DISPLAY");
    const std::string name = nameForDisplay(display != nullptr ? display : "");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0' && isOwnFolder(runtime)) {
        return Location{runtime, name};
    }
    const std::filesystem::path folder = std::filesystem::path(QDir::tempPath().toStdString()) /
                                         ("dantrel-runtime-" + std::to_string(::getuid()));
    // An existing folder is fine at this point, because the checks below decide whether it can be
    // used.
    if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
        return std::nullopt;
    }
    // The mode is corrected only on a folder of this user's. The result of chmod is not needed, as
    // the return line looks at the folder afresh.
    if (isOwnFolder(folder) && !isPrivateFolder(folder)) {
        ::chmod(folder.c_str(), S_IRWXU);
    }
    return isPrivateFolder(folder) ? std::optional(Location{folder, name}) : std::nullopt;
}

SingleInstanceGuard::SingleInstanceGuard(Location location, int lockDescriptor)
    : location_(std::move(location)), lockDescriptor_(lockDescriptor) {}

// The source is left with -1, so its destructor does not close the lock that has moved on.
SingleInstanceGuard::SingleInstanceGuard(SingleInstanceGuard&& other) noexcept
    : location_(std::move(other.location_))
    , lockDescriptor_(std::exchange(other.lockDescriptor_, -1)) {}

SingleInstanceGuard::~SingleInstanceGuard() {
    if (lockDescriptor_ >= 0) {
        ::close(lockDescriptor_);
    }
}

SingleInstanceGuard::Claim SingleInstanceGuard::claim(const Location& location,
                                                      const std::vector<std::string>& links,
                                                      std::chrono::milliseconds timeout) {
    return claimWithMessage(location, SingleInstanceMessage::encode(links), timeout);
}

SingleInstanceGuard::Claim SingleInstanceGuard::claimWithMessage(const Location& location,
                                                                 const QByteArray& message,
                                                                 std::chrono::milliseconds timeout,
                                                                 Clock::time_point since) {
    // Counting from since includes time spent before this call. Even when the deadline has passed,
    // the loop asks the socket and tries the lock once before giving up.
    const Clock::time_point deadline = since + timeout;
    for (;;) {
        const Answer answer = exchange(location.socketPath(), message, deadline);
        switch (answer.delivery) {
        case Delivery::acknowledged:
            return Claim{std::nullopt, Forwarded{0, {}}};
        case Delivery::refused:
            return Claim{std::nullopt,
                         Forwarded{1, answer.refusalReason.empty()
                                          ? "Dantrel is already running and refused the request."
                                          : "Dantrel is already running and refused the request: " +
                                                answer.refusalReason + "."}};
        case Delivery::timedOut:
            return Claim{std::nullopt,
                         Forwarded{1, "Dantrel is already running but did not answer within " +
                                          std::to_string(timeout.count() / 1000) + " seconds."}};
        case Delivery::noInstance:
            break;
        }
        // Reached only when nobody listens. A socket file left by an ended process refuses
        // connections and the kernel has freed its lock, so the next launch gets through here. A
        // failed lock means another launch may be between locking and listening, hence the retry.
        if (const int lock = tryLock(location.lockPath()); lock >= 0) {
            return Claim{SingleInstanceGuard(location, lock), std::nullopt};
        }
        if (Clock::now() >= deadline) {
            return Claim{std::nullopt,
                         Forwarded{1, "Dantrel is starting in another launch but did not answer "
                                      "within " +
                                          std::to_string(timeout.count() / 1000) + " seconds."}};
        }
        std::this_thread::sleep_for(retryStep);
    }
}

SingleInstanceGuard::Delivery SingleInstanceGuard::deliver(const std::filesystem::path& socketPath,
                                                           const QByteArray& message,
                                                           Clock::time_point deadline) {
    return exchange(socketPath, message, deadline).delivery;
}

SingleInstanceGuard::Answer SingleInstanceGuard::exchange(const std::filesystem::path& socketPath,
                                                          const QByteArray& message,
                                                          Clock::time_point deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socketPath.string();
    // The path needs room for its terminating null, which the copy below includes: with the 108
    // bytes of Linux, 107 characters are the longest that fit.
    if (path.size() >= sizeof address.sun_path) {
        return {Delivery::noInstance, {}};
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0 ||
        ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return {Delivery::noInstance, {}};
    }
    qsizetype sent = 0;
    while (sent < message.size()) {
        if (!waitFor(socket.get(), POLLOUT, deadline)) {
            return {Delivery::timedOut, {}};
        }
        // MSG_NOSIGNAL turns a connection closed by the other side into an error return; otherwise
        // SIGPIPE would end the process.
        const ssize_t written = ::send(socket.get(), message.constData() + sent,
                                       static_cast<size_t>(message.size() - sent), MSG_NOSIGNAL);
        if (written < 0 && errno != EINTR && errno != EAGAIN) {
            return {Delivery::refused, {}};
        }
        // A send may take only part of the message, and a retryable failure returns -1, which
        // counts as 0 here. After 200 of 300 bytes and an interruption, the next turn again sends
        // from byte 200.
        sent += std::max<ssize_t>(written, 0);
    }
    for (;;) {
        if (!waitFor(socket.get(), POLLIN, deadline)) {
            return {Delivery::timedOut, {}};
        }
        char answer = 0;
        const ssize_t received = ::recv(socket.get(), &answer, 1, 0);
        if (received < 0 && errno == EINTR) {
            continue;
        }
        if (received == 1 && answer == SingleInstanceMessage::acknowledged) {
            return {Delivery::acknowledged, {}};
        }
        // Any other byte, a closed connection and a receive error all count as a refusal. Only a
        // byte that arrived can be followed by a reason, so the others return an empty one.
        return {Delivery::refused, received == 1 ? refusalReason(socket.get(), deadline) : ""};
    }
}

std::vector<std::string> SingleInstanceGuard::linkArguments(int argc, const char* const* argv) {
    // The toolkit's options that take the next argument as their value.
    static constexpr std::array<std::string_view, 17> valueOptions{
        "hotkey",        "platform",     "platformpluginpath",
        "platformtheme", "plugin",       "qwindowgeometry",
        "geometry",      "qwindowtitle", "title",
        "qwindowicon",   "icon",         "display",
        "style",         "stylesheet",   "session",
        "name",          "qwindowscreen"};
    std::vector<std::string> links;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument(argv[index]);
        if (!argument.starts_with('-')) {
            links.emplace_back(argument);
            continue;
        }
        // One or two dashes are stripped, so "-platform" and "--platform" match the same entry.
        std::string_view option = argument.substr(argument.starts_with("--") ? 2 : 1);
        // With an equals sign the value is in the same argument, so "--platform=xcb" must not
        // swallow the link after it.
        if (option.find('=') == std::string_view::npos &&
            std::ranges::find(valueOptions, option) != valueOptions.end()) {
            // Skips the value, so "--hotkey tap" yields no link. When the option comes last, the
            // index passes argc and the loop ends.
            ++index;
        }
    }
    return links;
}

} // namespace velmora
