#include "LinuxPermissionSystem.h"

#include "VelmoraCore/Platform/Pulse/PulseCaptureAccessProbe.h"
#include "VelmoraCore/Platform/Pulse/PulseCaptureAccessWatch.h"
#include "VelmoraCore/Platform/X11/X11InputCapabilityWatch.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace velmora {

namespace {

MicrophoneAuthorization authorizationFor(PulseCaptureAccessProbe::Outcome outcome) {
    switch (outcome) {
    case PulseCaptureAccessProbe::Outcome::opened:
        return MicrophoneAuthorization::authorized;
    case PulseCaptureAccessProbe::Outcome::refused:
        return MicrophoneAuthorization::denied;
    case PulseCaptureAccessProbe::Outcome::unavailable:
        return MicrophoneAuthorization::restricted;
    }
    return MicrophoneAuthorization::notDetermined;
}

} // namespace

LinuxPermissionSystem::LinuxPermissionSystem(QString displayName,
                                             SystemSettingsOpener settingsOpener)
    : settingsOpener_(std::move(settingsOpener))
    , display_(std::make_unique<X11InputCapabilityWatch>(std::move(displayName)))
    , soundServer_(std::make_unique<PulseCaptureAccessWatch>()) {}

LinuxPermissionSystem::~LinuxPermissionSystem() = default;

MicrophoneAuthorization LinuxPermissionSystem::microphoneAuthorization() {
    return authorizationFor(soundServer_->defaultSourceOutcome());
}

QCoro::Task<bool> LinuxPermissionSystem::requestMicrophoneAccess() {
    const PulseCaptureAccessProbe::Outcome outcome =
        co_await QtConcurrent::run([] { return PulseCaptureAccessProbe::openSource(); });
    co_return outcome == PulseCaptureAccessProbe::Outcome::opened;
}

bool LinuxPermissionSystem::isAccessibilityTrusted() {
    return display_->current().canSynthesizeInput();
}

void LinuxPermissionSystem::promptForAccessibilityTrust() {
    // X11 grants XTest to every client of the display: nothing to ask.
}

bool LinuxPermissionSystem::isListenEventAccessGranted() {
    return display_->current().canObserveInput();
}

bool LinuxPermissionSystem::requestListenEventAccess() {
    return isListenEventAccessGranted();
}

bool LinuxPermissionSystem::isScreenCaptureAccessGranted() {
    return soundServer_->hasMonitorSource();
}

bool LinuxPermissionSystem::requestScreenCaptureAccess() {
    return isScreenCaptureAccessGranted();
}

bool LinuxPermissionSystem::openPrivacySettings(const QString& anchor) {
    return settingsOpener_.open(anchor);
}

} // namespace velmora
