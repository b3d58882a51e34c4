/*
 * Answers permission questions from what the X display and the sound server report, through the
 * watches and the probe handed over in DesktopAccess. The constructor refuses an incomplete
 * DesktopAccess, so the methods use its parts without checking them again. Status reads ask the
 * watches directly, while the microphone request runs the probe on a pool thread and awaits its
 * outcome. The input monitoring and screen capture requests simply repeat their status read.
 */
#include "LinuxPermissionSystem.h"

#include "VelmoraCore/Support/GivenService.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace velmora {

namespace {

MicrophoneAuthorization authorizationFor(CaptureAccessOutcome outcome) {
    switch (outcome) {
    case CaptureAccessOutcome::opened:
        return MicrophoneAuthorization::authorized;
    case CaptureAccessOutcome::refused:
        return MicrophoneAuthorization::denied;
    case CaptureAccessOutcome::noServer:
        return MicrophoneAuthorization::noSoundServer;
    case CaptureAccessOutcome::unavailable:
        return MicrophoneAuthorization::restricted;
    }
    // Reached by a value not listed above. With no default label, the compiler can warn when an
    // enumerator is added without a case.
    return MicrophoneAuthorization::notDetermined;
}

// Called from the member initialiser list, so a missing part throws before the object exists. The
// struct is passed through and returned because desktop_ is const and must be complete when
// initialised.
DesktopAccess givenDesktopAccess(DesktopAccess desktop) {
    if (!desktop.display) {
        throwMissingService("LinuxPermissionSystem", "display watch");
    }
    if (!desktop.soundServer) {
        throwMissingService("LinuxPermissionSystem", "sound server watch");
    }
    if (!desktop.openDefaultSource) {
        throwMissingService("LinuxPermissionSystem", "default source probe");
    }
    return desktop;
}

} // namespace

LinuxPermissionSystem::LinuxPermissionSystem(DesktopAccess desktop,
                                             SystemSettingsOpener settingsOpener)
    : settingsOpener_(std::move(settingsOpener))
    , desktop_(givenDesktopAccess(std::move(desktop))) {}

LinuxPermissionSystem::~LinuxPermissionSystem() = default;

MicrophoneAuthorization LinuxPermissionSystem::microphoneAuthorization() {
    return authorizationFor(desktop_.soundServer->defaultSourceOutcome());
}

QCoro::Task<bool> LinuxPermissionSystem::requestMicrophoneAccess() {
    // The task gets its own copy of the probe, and nothing after the suspension reads a member of
    // this object.
    const CaptureAccessOutcome outcome = co_await QtConcurrent::run(desktop_.openDefaultSource);
    // Refused, no server and no source all become false; microphoneAuthorization is what tells
    // them apart.
    co_return outcome == CaptureAccessOutcome::opened;
}

bool LinuxPermissionSystem::isAccessibilityTrusted() {
    return desktop_.display->canSynthesizeInput();
}

void LinuxPermissionSystem::promptForAccessibilityTrust() {
    // X11 grants XTest to every client of the display: nothing to ask.
}

bool LinuxPermissionSystem::isListenEventAccessGranted() {
    return desktop_.display->canObserveInput();
}

bool LinuxPermissionSystem::requestListenEventAccess() {
    return isListenEventAccessGranted();
}

bool LinuxPermissionSystem::isScreenCaptureAccessGranted() {
    return desktop_.soundServer->hasMonitorSource();
}

bool LinuxPermissionSystem::requestScreenCaptureAccess() {
    return isScreenCaptureAccessGranted();
}

bool LinuxPermissionSystem::openPrivacySettings(const QString& anchor) {
    return settingsOpener_.open(anchor);
}

} // namespace velmora
