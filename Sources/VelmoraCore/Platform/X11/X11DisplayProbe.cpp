#include "X11DisplayProbe.h"

#include "X11Display.h"

#include <QByteArray>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace velmora {
namespace {

// The display number of a local display name (":1", ":1.0", "unix:1");
// none for a display on another host or a name that does not parse.
std::optional<int> localDisplayNumber(const QString& displayName) {
    const QString name =
        displayName.isEmpty() ? QString::fromLocal8Bit(std::getenv("DISPLAY")) : displayName;
    const qsizetype colon = name.lastIndexOf(u':');
    if (colon < 0) {
        return std::nullopt;
    }
    const QString host = name.first(colon);
    if (!host.isEmpty() && host != QStringLiteral("unix")) {
        return std::nullopt;
    }
    bool isNumber = false;
    const int number = name.sliced(colon + 1).section(u'.', 0, 0).toInt(&isNumber);
    return isNumber && number >= 0 ? std::optional(number) : std::nullopt;
}

// Whether a stream socket at path (abstract: starting with a zero byte)
// takes a connection.
bool socketListens(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        return false;
    }
    const bool connected =
        ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address),
                  static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size())) == 0;
    ::close(descriptor);
    return connected;
}

// Whether the X server of a local display listens, on the sockets Xlib
// tries: the abstract one, then the one in /tmp/.X11-unix.
bool localServerListens(const QString& displayName) {
    const std::optional<int> number = localDisplayNumber(displayName);
    if (!number) {
        return false;
    }
    const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(*number);
    return socketListens('\0' + path) || socketListens(path);
}

} // namespace

X11DisplayProbe::X11DisplayProbe(const QString& displayName)
    : display_(std::make_unique<X11Display>(displayName))
    , refused_(!display_->isOpen() && localServerListens(displayName)) {}

X11DisplayProbe::~X11DisplayProbe() = default;

bool X11DisplayProbe::answers() const {
    return display_->isOpen();
}

} // namespace velmora
