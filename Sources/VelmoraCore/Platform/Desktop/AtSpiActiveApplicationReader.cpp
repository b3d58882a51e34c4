/*
 * Finds the active window by walking the accessibility bus from the registry's root to the
 * applications and on to their direct children, stopping at the first one marked active. The
 * connection is opened on first use and kept for later reads, and one deadline covers both
 * connecting and the walk.
 */
#include "AtSpiActiveApplicationReader.h"

#include "AtSpiBus.h"

#include <unistd.h>

#include <utility>

namespace velmora {

AtSpiActiveApplicationReader::AtSpiActiveApplicationReader(QDBusConnection sessionBus,
                                                           std::chrono::milliseconds timeLimit,
                                                           std::optional<qint32> ownProcess)
    : sessionBus_(std::move(sessionBus))
    , timeLimit_(timeLimit)
    , ownProcess_(ownProcess.value_or(static_cast<qint32>(::getpid()))) {}

// Defined here, where AtSpiBus is a complete type, as the unique_ptr needs that to delete it.
AtSpiActiveApplicationReader::~AtSpiActiveApplicationReader() = default;

std::optional<ActiveWindowInfo> AtSpiActiveApplicationReader::activeWindow() {
    // With the default 200 ms, connecting in 150 ms leaves 50 ms for the walk. Once the time is
    // spent, further calls return nothing without being sent, so the loops run out quickly.
    const AtSpiBus::Deadline deadline = AtSpiBus::Clock::now() + timeLimit_;
    if (bus_ && !bus_->isConnected()) {
        bus_.reset();
    }
    if (!bus_) {
        bus_ = AtSpiBus::open(sessionBus_, deadline);
    }
    if (!bus_) {
        return std::nullopt;
    }
    for (const AtSpiBus::Object& application : bus_->children(AtSpiBus::registryRoot, deadline)) {
        // The bus itself says whose connection it is: nothing is asked of
        // the application before it is known to be another one.
        const std::optional<qint32> process = bus_->processOf(application, deadline);
        if (process == ownProcess_) {
            continue;
        }
        for (const AtSpiBus::Object& window : bus_->children(application, deadline)) {
            const auto states = bus_->states(window, deadline);
            // A window whose states cannot be read is passed over like an inactive one.
            if (!states || !states->contains(AtSpiBus::StateSet::active)) {
                continue;
            }
            return ActiveWindowInfo{
                .processIdentifier = process,
                .desktopEntryId = std::nullopt,
                .windowClass = bus_->name(application, deadline),
                .title = bus_->name(window, deadline),
            };
        }
    }
    return std::nullopt;
}

} // namespace velmora
