/*
 * Walks from the accessibility registry down to the focused element of one process and fetches its
 * text and selection. read() fixes one deadline at the start and passes it to each step: opening
 * the bus, matching the process, searching the windows and reading the content. A step that finds
 * no bus, application or element ends the read with none, while a found element without readable
 * text still gives a content value with empty parts. The bus connection is the one thing kept from
 * one read to the next.
 */
#include "AtSpiFocusedElementReader.h"

#include "AtSpiBus.h"

#include <QDBusConnection>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using Deadline = AtSpiBus::Deadline;
using Object = AtSpiBus::Object;
using StateSet = AtSpiBus::StateSet;

// AT-SPI roles (AtspiRole).
constexpr uint rolePasswordText = 40;

// Asks for the process of each registered application in turn; the first match wins, so a second
// registration by the same process is not looked at.
std::optional<Object> applicationOfProcess(const AtSpiBus& bus, qint32 processIdentifier,
                                           Deadline deadline) {
    for (const Object& application : bus.children(AtSpiBus::registryRoot, deadline)) {
        if (bus.processOf(application, deadline) == processIdentifier) {
            return application;
        }
    }
    return std::nullopt;
}

// Depth first through what is showing, the active window first. Lists whose
// items the application makes up on demand (tables, long lists) are not
// entered: they can hold millions of rows.
std::optional<Object> focusedDescendant(const AtSpiBus& bus, const Object& application,
                                        Deadline deadline) {
    // A stack: the next element to look at is at the back, the active
    // window's first.
    std::vector<Object> pending = bus.children(application, deadline);
    // Reversed because the stack is popped from the back. With windows A, B, C and B active, this
    // gives C, B, A, the partition makes it C, A, B, and they are visited as B, A, C.
    std::reverse(pending.begin(), pending.end());
    // Stable, so that the inactive windows keep their order. A window whose states cannot be read
    // counts as inactive and is still searched.
    std::stable_partition(pending.begin(), pending.end(), [&](const Object& window) {
        const auto windowStates = bus.states(window, deadline);
        return !windowStates || !windowStates->contains(StateSet::active);
    });
    int visited = 0;
    while (!pending.empty() && visited < AtSpiFocusedElementReader::maximumVisitedElements &&
           AtSpiBus::Clock::now() < deadline) {
        const Object object = std::move(pending.back());
        pending.pop_back();
        // Counts each element taken off the stack, hidden ones too, since each costs a call for
        // its states.
        ++visited;
        const auto objectStates = bus.states(object, deadline);
        // Drops the element together with everything below it, because its children are never
        // pushed.
        if (!objectStates || !objectStates->contains(StateSet::showing)) {
            continue;
        }
        // Tested before managesDescendants, so a table or long list that has the focus itself is
        // still found.
        if (objectStates->contains(StateSet::focused)) {
            return object;
        }
        if (objectStates->contains(StateSet::managesDescendants)) {
            continue;
        }
        std::vector<Object> next = bus.children(object, deadline);
        // Pushed last child first, which leaves the first child at the back as the next one
        // visited.
        pending.insert(pending.end(), std::make_move_iterator(next.rbegin()),
                       std::make_move_iterator(next.rend()));
    }
    return std::nullopt;
}

std::optional<QString> textBetween(const AtSpiBus& bus, const Object& object, int start, int end,
                                   Deadline deadline) {
    const auto result = bus.callForValue(object, AtSpiBus::textInterface, QStringLiteral("GetText"),
                                         {start, end}, QStringLiteral("s"), deadline);
    if (!result) {
        return std::nullopt;
    }
    return result->toString();
}

std::optional<QString> selection(const AtSpiBus& bus, const Object& object, Deadline deadline) {
    const auto count =
        bus.callForValue(object, AtSpiBus::textInterface, QStringLiteral("GetNSelections"), {},
                         QStringLiteral("i"), deadline);
    if (!count || count->toInt() < 1) {
        return std::nullopt;
    }
    // Index 0: when there are several selections, the first alone is read.
    const auto range = bus.call(object, AtSpiBus::textInterface, QStringLiteral("GetSelection"),
                                {0}, QStringLiteral("ii"), deadline);
    if (!range) {
        return std::nullopt;
    }
    const int start = range->at(0).toInt();
    const int end = range->at(1).toInt();
    // A bare caret, such as 5 to 5, is no selection. This also keeps a negative end from reaching
    // GetText, where -1 would mean the end of the text.
    if (end <= start) {
        return std::nullopt;
    }
    return textBetween(bus, object, start, end, deadline);
}

FocusedElementContent content(const AtSpiBus& bus, const Object& element, Deadline deadline) {
    const auto role =
        bus.callForValue(element, AtSpiBus::accessibleInterface, QStringLiteral("GetRole"), {},
                         QStringLiteral("u"), deadline);
    // The role is checked before any text is requested. A role that cannot be read is treated like
    // a password field, so its text is never fetched.
    if (!role || role->toUInt() == rolePasswordText) {
        return {};
    }
    const auto interfaces =
        bus.callForValue(element, AtSpiBus::accessibleInterface, QStringLiteral("GetInterfaces"),
                         {}, QStringLiteral("as"), deadline);
    if (!interfaces || !interfaces->toStringList().contains(AtSpiBus::textInterface)) {
        return {};
    }
    // An end of -1 asks for everything up to the end of the text. The two parts are independent:
    // either can be empty while the other is filled.
    return {textBetween(bus, element, 0, -1, deadline), selection(bus, element, deadline)};
}

} // namespace

AtSpiFocusedElementReader::AtSpiFocusedElementReader(std::chrono::milliseconds timeLimit,
                                                     std::optional<QDBusConnection> sessionBus)
    : sessionBus_(std::move(sessionBus)), timeLimit_(timeLimit) {}

// Defined here, where AtSpiBus is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
AtSpiFocusedElementReader::~AtSpiFocusedElementReader() = default;

std::optional<FocusedElementContent> AtSpiFocusedElementReader::read(qint32 processIdentifier) {
    const Deadline deadline = AtSpiBus::Clock::now() + timeLimit_;
    // A dropped connection is discarded first, so that the next step opens a new one within this
    // same read.
    if (bus_ && !bus_->isConnected()) {
        bus_.reset();
    }
    if (!bus_) {
        bus_ = AtSpiBus::open(sessionBus_.value_or(QDBusConnection::sessionBus()), deadline);
    }
    if (!bus_) {
        return std::nullopt;
    }
    const auto application = applicationOfProcess(*bus_, processIdentifier, deadline);
    if (!application) {
        return std::nullopt;
    }
    const auto element = focusedDescendant(*bus_, *application, deadline);
    if (!element) {
        return std::nullopt;
    }
    return content(*bus_, *element, deadline);
}

} // namespace velmora
