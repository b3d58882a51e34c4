/*
 * Picks the road by which the global hotkey reaches the program and moves what depends on it when
 * the pick changes. Nothing is chosen before start(); then choose() decides at once where the
 * environment settles the matter, and otherwise asks the portal and waits for the answer. Each
 * result passes through use(), which records the road, updates the status, emits roadChanged and,
 * the first time, delivers the commands held until then. A binding the desktop declines sends the
 * choice to the compositor's road until a new portal instance appears. installation() supplies the
 * source that fits the current road.
 */
#include "HotkeyRoads.h"

#include "AppHotkeyRoadStatus.h"
#include "VelmoraCore/Platform/Compositor/CompositorCommandHotkeySource.h"
#include "VelmoraCore/Platform/Portal/DesktopPortalFrontend.h"
#include "VelmoraCore/Platform/Portal/GlobalShortcutsHotkeySource.h"
#include "VelmoraCore/Platform/Portal/HotkeyRoadChoice.h"
#include "VelmoraCore/Platform/X11/X11HotkeySource.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyShortcutRoutingCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"

#include <QLoggingCategory>
#include <QPointer>

#include <utility>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(lcHotkeyRoads, "com.dantrel.HotkeyRoads")

// Why the road in use is not the session's own, for the log.
const char* logSuffix(HotkeyRoads::Reason reason) {
    switch (reason) {
    case HotkeyRoads::Reason::noSessionBus:
        return " (no session bus: the desktop's shortcuts cannot be asked)";
    case HotkeyRoads::Reason::portalDeclined:
        return " (the desktop's shortcut service did not bind the hotkey)";
    case HotkeyRoads::Reason::none:
        break;
    }
    return "";
}

// What the X11 key grab allows: every key, a modifier on its own, releases.
constexpr HotkeySourceCapabilities keyGrabCapabilities{
    .canSwallowKey = true, .seesModifierAlone = true, .reportsRelease = true};
// What the portal allows: no modifier on its own.
constexpr HotkeySourceCapabilities portalCapabilities{
    .canSwallowKey = true, .seesModifierAlone = false, .reportsRelease = true};

// The portal source's settings: the desktop lists each chord with what it
// does ("Command mode"), read from the stored shortcuts at each binding.
GlobalShortcutsHotkeySource::Config
portalSourceConfig(std::shared_ptr<const UserDefaultsStore> defaults) {
    GlobalShortcutsHotkeySource::Config config;
    config.describeChord = [defaults = std::move(defaults)](const GlobalHotkeyChord& chord) {
        return AppStoreHotkeyTranslation::portalDescriptionOf(
            *AppHotkeyShortcutRoutingCoordinator::makeShortcutRoutingCoordinator(defaults), chord);
    };
    return config;
}

} // namespace

HotkeyRoads::HotkeyRoads(Environment environment, ContinuousClock& clock,
                         std::shared_ptr<const UserDefaultsStore> defaults,
                         AppHotkeyRoadStatus* status)
    : environment_(std::move(environment))
    , clock_(clock)
    , defaults_(std::move(defaults))
    , status_(status)
    , compositorSource_(
          std::make_shared<CompositorCommandHotkeySource>([this] { return recordingChord(); })) {
    // Elsewhere portalSource_ stays null, which is why later uses test it first.
    if (environment_.waylandSession && environment_.portal != nullptr) {
        portalSource_ = makePortalSource();
        followPortalSource();
        // A new frontend or backend may bind what the last one declined.
        connect(environment_.portal, &DesktopPortalFrontend::instanceAppeared, this, [this] {
            portalDeclined_ = false;
            choose();
        });
        // Unlike an appearance, a departure keeps portalDeclined_, so an answer that still names
        // the portal ends on the compositor's road.
        connect(environment_.portal, &DesktopPortalFrontend::instanceLeft, this,
                &HotkeyRoads::choose);
    }
}

HotkeyRoads::~HotkeyRoads() = default;

// An answer available before the portal is asked. On Wayland it names the compositor's road even
// if the portal is chosen later.
HotkeyRoad HotkeyRoads::firstGuessFor(const Environment& environment) {
    return environment.fixedRoad.value_or(
        environment.waylandSession ? HotkeyRoad::compositorKeyBinding : HotkeyRoad::x11KeyGrab);
}

void HotkeyRoads::start() {
    // The exchange makes a second call do nothing.
    if (std::exchange(started_, true)) {
        return;
    }
    choose();
}

void HotkeyRoads::choose() {
    // Portal signals are connected in the constructor and may come before start(); they must not
    // choose a road early.
    if (!started_) {
        return;
    }
    if (environment_.fixedRoad) {
        use(*environment_.fixedRoad, Reason::none);
        return;
    }
    if (!environment_.waylandSession) {
        use(HotkeyRoad::x11KeyGrab, Reason::none);
        return;
    }
    if (!environment_.sessionBus || environment_.portal == nullptr) {
        // Only a missing bus is given as a reason; a bus without a portal frontend counts as the
        // ordinary case.
        use(HotkeyRoad::compositorKeyBinding,
            environment_.sessionBus ? Reason::none : Reason::noSessionBus);
        return;
    }
    // Numbers each question so that only the latest answer counts. If the portal leaves while
    // question 1 is open, question 2 is asked; a late answer to 1 then finds choice_ at 2 and is
    // dropped. The QPointer covers an answer that comes after this object is gone.
    const std::uint64_t choice = ++choice_;
    const QPointer self(this);
    HotkeyRoadChoice::choose(true, environment_.portal, [self, choice](HotkeyRoad road) {
        if (self && choice == self->choice_) {
            self->use(road, Reason::none);
        }
    });
}

void HotkeyRoads::use(HotkeyRoad road, Reason reason) {
    // Done before the comparisons below, so a repeated portal answer after a refusal becomes the
    // road and reason already in use, and nothing is announced again.
    if (road == HotkeyRoad::desktopShortcutPortal && portalDeclined_) {
        road = HotkeyRoad::compositorKeyBinding;
        reason = Reason::portalDeclined;
    }
    // These three must be taken before road_ and reason_ are overwritten. An empty road_ differs
    // from every road, so the first call always counts as a change.
    const bool first = !road_.has_value();
    const bool changed = road_ != road;
    const bool reasonChanged = reason_ != reason;
    road_ = road;
    reason_ = reason;
    if (changed || reasonChanged) {
        qCInfo(lcHotkeyRoads, "Global hotkey road: %s%s", qUtf8Printable(title(road)),
               logSuffix(reason));
    }
    if (changed) {
        if (road != HotkeyRoad::desktopShortcutPortal && portalSource_) {
            // A source left behind binds nothing meanwhile.
            portalSource_->stop();
        }
    }
    if (changed || reasonChanged) {
        // Comes before the signal, so directly connected slots find the status already up to date.
        // A new reason alone updates the status without emitting roadChanged.
        tellStatus();
    }
    if (changed) {
        Q_EMIT roadChanged(road);
    }
    if (first) {
        // Runs after roadChanged, so directly connected listeners have handled the new road before
        // the first command arrives. The exchange gives the loop a list of its own, which
        // refuseCommand() cannot clear under it; with road_ set, receive() no longer holds
        // commands back.
        for (const LaunchedHotkeyCommand& command : std::exchange(heldCommands_, {})) {
            if (!receive(command)) {
                qCWarning(lcHotkeyRoads, "A hotkey command came, but the hotkey road is %s",
                          qUtf8Printable(title(road)));
            }
        }
    }
}

void HotkeyRoads::followPortalSource() {
    connect(portalSource_.get(), &GlobalShortcutsHotkeySource::bindingChanged, this, [this] {
        // A refusal matters only while the portal is the road in use; other binding changes need
        // no new road.
        if (road_ != HotkeyRoad::desktopShortcutPortal ||
            portalSource_->state() != GlobalShortcutsHotkeySource::State::declined) {
            return;
        }
        // The exchange runs first, so the refusal is recorded even without a tellUser callback.
        // The user hears of it once, until a new portal instance resets the flag.
        if (!std::exchange(portalDeclined_, true) && environment_.tellUser) {
            environment_.tellUser(portalDeclinedMessage);
        }
        use(HotkeyRoad::compositorKeyBinding, Reason::portalDeclined);
    });
}

// portalSource_ is still null while the source is being constructed, so the message callback tests
// it before asking for its state.
std::shared_ptr<GlobalShortcutsHotkeySource> HotkeyRoads::makePortalSource() {
    return std::make_shared<GlobalShortcutsHotkeySource>(
        *environment_.portal, clock_, [this] { return recordingChord(); },
        [this](const GlobalHotkeyChord& recording) { return recordingBinding(recording); },
        [this](const QString& message) {
            // A binding the desktop declined is followed by the compositor's
            // road, which says what to do instead.
            if (portalSource_ &&
                portalSource_->state() == GlobalShortcutsHotkeySource::State::declined) {
                return;
            }
            if (environment_.tellUser) {
                environment_.tellUser(message);
            }
        },
        portalSourceConfig(defaults_));
}

PortalShortcutBinding HotkeyRoads::recordingBinding(const GlobalHotkeyChord& recording) const {
    // A modifier on its own is observed instead where it arrives: there is
    // nothing to bind, and nothing to refuse.
    if (status_ != nullptr && status_->modifierAloneArrives() &&
        AppStoreHotkeyTranslation::isSupportedStandaloneModifierKeyCode(recording.keyCode)) {
        return {};
    }
    // Also reached by a lone modifier when there is no status object or the status does not say
    // that such keys arrive.
    return AppStoreHotkeyTranslation::portalBindingOf(recording);
}

void HotkeyRoads::tellStatus() {
    if (status_ == nullptr || !road_) {
        return;
    }
    switch (*road_) {
    case HotkeyRoad::compositorKeyBinding:
        status_->use(*road_, compositorSource_->capabilities(), nullptr, reason_);
        return;
    case HotkeyRoad::desktopShortcutPortal:
        // Without a portal source (a road fixed by the caller) nothing is
        // bound: the page says what the portal would allow.
        status_->use(*road_, portalSource_ ? portalSource_->capabilities() : portalCapabilities,
                     portalSource_, reason_);
        return;
    case HotkeyRoad::x11KeyGrab:
        break;
    }
    status_->use(*road_, keyGrabCapabilities, nullptr, reason_);
}

// Reads the stored shortcuts on each call, so a changed recording shortcut is seen the next time a
// source asks.
GlobalHotkeyChord HotkeyRoads::recordingChord() const {
    const ShortcutConfiguration recording =
        AppHotkeyShortcutRoutingCoordinator::makeShortcutRoutingCoordinator(defaults_)
            ->recordingConfig();
    return GlobalHotkeyChord{recording.keyCode, recording.modifiers, false};
}

AppHotkeyEventTapCoordinator::CreateInstallation HotkeyRoads::installation() {
    // May be asked before a road is chosen and then works from the first guess. The first use()
    // emits roadChanged even when that guess was right.
    switch (road_.value_or(firstGuess())) {
    case HotkeyRoad::compositorKeyBinding:
        // The closure shares ownership and returns the same source each time, so commands passed
        // to receive() reach the source that was installed.
        return AppHotkeyEventTapCoordinator::sourceInstallation(
            [source = compositorSource_] { return source; });
    case HotkeyRoad::desktopShortcutPortal:
        if (!portalSource_) {
            // Happens when the portal road is fixed by the caller without a Wayland session or a
            // portal: there is no source to hand over.
            return AppHotkeyEventTapCoordinator::sourceInstallation({});
        }
        return AppHotkeyEventTapCoordinator::sourceInstallation(
            [source = portalSource_] { return source; });
    case HotkeyRoad::x11KeyGrab:
        break;
    }
    return AppHotkeyEventTapCoordinator::sourceInstallation(
        X11HotkeySource::maker(X11HotkeySource::Mode::grab, environment_.displayName));
}

// Does not depend on the chosen road, and observes keys where installation() grabs them.
MakeHotkeySource HotkeyRoads::observingSource() const {
    return X11HotkeySource::maker(X11HotkeySource::Mode::observe, environment_.displayName);
}

// Before the first choice, true means that the command was held, not that it was delivered; use()
// hands it over later and logs it if it is refused then.
bool HotkeyRoads::receive(const LaunchedHotkeyCommand& command) {
    if (!road_) {
        heldCommands_.push_back(command);
        return true;
    }
    const bool received = compositorSource_->receive(command);
    // Only a command the source accepted is reported to the status as having arrived.
    if (received && status_ != nullptr) {
        status_->compositorCommandArrived();
    }
    return received;
}

// False until a road is chosen, although receive() would hold a command in that time.
bool HotkeyRoads::takesCommands() const {
    return road_ && compositorSource_->takesCommands();
}

QString HotkeyRoads::refuseCommand() {
    // Besides giving the reason, this drops what is held. Otherwise a held press could still be
    // delivered after the release that followed it was refused.
    if (!heldCommands_.empty()) {
        qCInfo(lcHotkeyRoads, "Forgetting %zu held hotkey command(s): a later one was refused",
               heldCommands_.size());
        heldCommands_.clear();
    }
    if (!road_) {
        return QStringLiteral("its hotkey road is not chosen yet (the desktop's shortcut service "
                              "has not answered)");
    }
    // Tested before the last answer, which is therefore given only when the compositor's road is
    // in use.
    if (*road_ != HotkeyRoad::compositorKeyBinding) {
        return QStringLiteral("its hotkey road is %1, which takes no commands").arg(title(*road_));
    }
    return QStringLiteral("its hotkey is not set up right now");
}

// Null while another road is in use or none is chosen, even if a portal source exists.
GlobalShortcutsHotkeySource* HotkeyRoads::portalSource() const {
    return road_ == HotkeyRoad::desktopShortcutPortal ? portalSource_.get() : nullptr;
}

} // namespace velmora
