#include "PulseCaptureAccessWatch.h"

#include "PulseConnection.h"
#include "PulseHardwareMonitor.h"
#include "VelmoraCore/Support/PlatformError.h"

namespace velmora {

PulseCaptureAccessWatch::PulseCaptureAccessWatch()
    : changed_(std::make_shared<std::atomic<bool>>(false)) {}

PulseCaptureAccessWatch::~PulseCaptureAccessWatch() = default;

std::optional<PulseCaptureAccessProbe::Outcome> PulseCaptureAccessWatch::connect() {
    if (monitor_ && !monitor_->connection()->isReady()) {
        monitor_.reset();
    }
    if (monitor_) {
        return std::nullopt;
    }
    microphone_.reset();
    monitorSource_.reset();
    try {
        monitor_ =
            std::make_unique<PulseHardwareMonitor>([changed = changed_] { changed->store(true); },
                                                   QStringLiteral("Dantrel permission check"));
    } catch (const PlatformError& error) {
        return PulseCaptureAccessProbe::outcomeOfError(error.code());
    }
    changed_->store(false);
    return std::nullopt;
}

void PulseCaptureAccessWatch::forgetAnswersAfterAChange() {
    if (changed_->exchange(false)) {
        microphone_.reset();
        monitorSource_.reset();
    }
}

PulseCaptureAccessProbe::Outcome PulseCaptureAccessWatch::defaultSourceOutcome() {
    if (const auto failure = connect()) {
        return *failure;
    }
    forgetAnswersAfterAChange();
    if (microphone_) {
        return *microphone_;
    }
    const PulseCaptureAccessProbe::Outcome outcome =
        PulseCaptureAccessProbe::openSource(monitor_->connection());
    if (outcome == PulseCaptureAccessProbe::Outcome::opened) {
        microphone_ = outcome;
    }
    return outcome;
}

bool PulseCaptureAccessWatch::hasMonitorSource() {
    if (connect()) {
        return false;
    }
    forgetAnswersAfterAChange();
    if (!monitorSource_) {
        monitorSource_ = PulseCaptureAccessProbe::hasMonitorSource(*monitor_->connection());
    }
    return *monitorSource_;
}

} // namespace velmora
