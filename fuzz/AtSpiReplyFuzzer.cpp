// Replies on the accessibility bus: any application registered there answers
// the readers of the active application and of the focused element, so what
// it sends must never crash them. The input is the replies a peer on a
// private bus gives to the readers' calls, in the order they come: each one
// a signature, a zero byte, its body's length as two bytes little-endian,
// then the body in D-Bus's little-endian marshalling. The peer owns the
// registry's name, which the seeds use for every application they list.
#include "Support/AtSpiReplyPeer.h"
#include "Support/FuzzCheck.h"
#include "VelmoraCore/Platform/Desktop/AtSpiActiveApplicationReader.h"
#include "VelmoraCore/Platform/Desktop/AtSpiFocusedElementReader.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace velmora;

namespace {

// Long enough that a loaded machine never runs out of it: the peer answers
// every call at once.
constexpr std::chrono::milliseconds readLimit{2'000};

std::vector<AtSpiReplyPeer::Reply> repliesIn(const std::uint8_t* data, std::size_t size) {
    std::vector<AtSpiReplyPeer::Reply> replies;
    std::size_t at = 0;
    while (at < size) {
        std::size_t end = at;
        while (end < size && data[end] != 0) {
            ++end;
        }
        if (end + 3 > size) {
            break;
        }
        const std::size_t length = data[end + 1] | (std::size_t{data[end + 2]} << 8);
        const std::size_t body = end + 3;
        if (body + length > size) {
            break;
        }
        replies.push_back(
            {QByteArray(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(end - at)),
             QByteArray(reinterpret_cast<const char*>(data + body),
                        static_cast<qsizetype>(length))});
        at = body + length;
    }
    return replies;
}

// The bus, its peer and the readers, made once for the run: the readers keep
// their connection to the accessibility bus between reads, as in the program.
struct Rig {
    Rig() : application(argc, argv) {
        if (!peer.failure().isEmpty()) {
            std::fprintf(stderr, "The private bus did not start: %s\n",
                         qUtf8Printable(peer.failure()));
            std::abort();
        }
        sessionBus = QDBusConnection::connectToBus(peer.address(), QStringLiteral("fuzz-session"));
        // Not passed over as this process's own: the peer's replies are read.
        applications.emplace(sessionBus, readLimit, 0);
        elements.emplace(readLimit, sessionBus);
    }

    int argc = 1;
    char name[16] = "AtSpiReply";
    char* argv[2] = {name, nullptr};
    QCoreApplication application;
    AtSpiReplyPeer peer;
    QDBusConnection sessionBus{QString()};
    std::optional<AtSpiActiveApplicationReader> applications;
    std::optional<AtSpiFocusedElementReader> elements;
};

Rig& rig() {
    static Rig made;
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Rig& bus = rig();
    bus.peer.answerWith(repliesIn(data, size));
    const std::optional<ActiveWindowInfo> window = bus.applications->activeWindow();
    fuzzCheck(!window || window->processIdentifier == static_cast<qint32>(::getpid()),
              "a window is named only for an application that answered");
    bus.peer.answerWith(repliesIn(data, size));
    static_cast<void>(bus.elements->read(static_cast<qint32>(::getpid())));
    return 0;
}
