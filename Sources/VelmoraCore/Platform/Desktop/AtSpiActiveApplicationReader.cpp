#include "AtSpiActiveApplicationReader.h"

#include "AtSpiBus.h"

#include <utility>

namespace velmora {

AtSpiActiveApplicationReader::AtSpiActiveApplicationReader(QDBusConnection sessionBus,
                                                           std::chrono::milliseconds timeLimit)
    : sessionBus_(std::move(sessionBus)), timeLimit_(timeLimit) {}

AtSpiActiveApplicationReader::~AtSpiActiveApplicationReader() = default;

std::optional<ActiveWindowInfo> AtSpiActiveApplicationReader::activeWindow() {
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
        for (const AtSpiBus::Object& window : bus_->children(application, deadline)) {
            const auto states = bus_->states(window, deadline);
            if (!states || !states->contains(AtSpiBus::StateSet::active)) {
                continue;
            }
            return ActiveWindowInfo{
                .processIdentifier = bus_->processOf(application, deadline),
                .desktopEntryId = std::nullopt,
                .windowClass = bus_->name(application, deadline),
                .title = bus_->name(window, deadline),
            };
        }
    }
    return std::nullopt;
}

} // namespace velmora
