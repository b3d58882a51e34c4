/*
 * Keeps a modifier hotkey coordinator running exactly as long as the road, the stored hotkey and
 * the status call for it. Changes in any of the three lead to refresh(), which works out the
 * wanted watch and restarts the coordinator only when that differs from the last one asked for.
 * Key events pass through the wrapped monitors, which may drop them, into the coordinator, whose
 * callbacks then drive the interaction coordinator. The constructor only connects the signals:
 * watching begins with the first refresh(), and stop() ends it for good.
 */
#include "AppStoreModifierHotkeyRoad.h"

#include "HotkeyRoads.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyInteractionCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ScheduledHandle.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyRoadStatus.h"

#include <QLoggingCategory>

#include <utility>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(lcModifierHotkeyRoad, "com.dantrel.HotkeyRoads")

bool isHotkeySetting(const QString& key) {
    // The interaction behaviour counts as well as the key, because wantedWatch() resolves the
    // translation with it.
    return key == AppPreferencesKeys::hotkeyKeyCode || key == AppPreferencesKeys::hotkeyModifiers ||
           key == AppPreferencesKeys::hotkeyInteractionBehavior;
}

} // namespace

// The member order matters here: heldBackUnless() copies holdsKeysBack_ while coordinator_ is
// being initialised, so holdsKeysBack_ has to be declared before it. Moved below, the wrapped
// monitors would copy a function that is not yet constructed.
AppStoreModifierHotkeyRoad::AppStoreModifierHotkeyRoad(
    HotkeyRoads& roads, HotkeyRoadStatus* status, std::shared_ptr<UserDefaultsStore> defaults,
    AppHotkeyInteractionCoordinator& interaction, ContinuousClock& clock,
    AppHotkeyMonitorCoordinator::AddMonitor addGlobalMonitor,
    AppHotkeyMonitorCoordinator::AddMonitor addLocalMonitor, std::function<bool()> holdsKeysBack)
    : roads_(roads)
    , status_(status)
    , defaults_(std::move(defaults))
    , interaction_(interaction)
    , holdsKeysBack_(std::move(holdsKeysBack))
    , coordinator_(
          heldBackUnless(std::move(addGlobalMonitor)), heldBackUnless(std::move(addLocalMonitor)),
          ScheduledHandle::delayedMainActorTask(clock), [this] { return modifierAloneArrives(); },
          interactionCallbacks()) {
    // The road object is the context of these connections, so they end with it and no signal
    // reaches a destroyed road.
    connect(&roads_, &HotkeyRoads::roadChanged, this, &AppStoreModifierHotkeyRoad::refresh);
    if (status_ != nullptr) {
        connect(status_, &HotkeyRoadStatus::changed, this, &AppStoreModifierHotkeyRoad::refresh);
    }
    // After the store has settled the change, as the shell applies it.
    connect(
        defaults_.get(), &UserDefaultsStore::valueChanged, this,
        [this](const QString& key) {
            if (isHotkeySetting(key)) {
                refresh();
            }
        },
        Qt::QueuedConnection);
}

AppStoreModifierHotkeyRoad::~AppStoreModifierHotkeyRoad() = default;

// Safe to call as often as wished in effect: signals that leave the wanted watch unchanged return
// early, so a tap or hold in progress is not interrupted by them.
void AppStoreModifierHotkeyRoad::refresh() {
    // A settings change is delivered through the event queue and may arrive after stop(); without
    // this check it would start the watch again.
    if (stopped_) {
        return;
    }
    std::optional<AppStoreHotkeyTranslation> wanted = wantedWatch();
    if (wanted == asked_) {
        return;
    }
    // Recorded before the start is tried, so a start that fails is not repeated, nor its warning
    // logged, at every later signal. The next attempt comes when the wanted watch changes, for
    // instance to none and back.
    asked_ = std::move(wanted);
    // The old watch ends before the new one starts, so that a key is not observed for two hotkeys
    // at once.
    coordinator_.stop();
    if (!asked_) {
        return;
    }
    if (coordinator_.start(*asked_)) {
        qCInfo(lcModifierHotkeyRoad,
               "Modifier-only hotkey observed beside the desktop's shortcuts");
    } else {
        qCWarning(lcModifierHotkeyRoad,
                  "The modifier-only hotkey cannot be observed: the keyboard cannot be watched");
    }
}

void AppStoreModifierHotkeyRoad::stop() {
    stopped_ = true;
    asked_.reset();
    coordinator_.stop();
}

// Three conditions have to hold together. On the portal road with modifiers arriving, a stored
// Right Alt alone gives a translation to watch, while Alt+Space gives none because its
// registration is not modifier-only.
std::optional<AppStoreHotkeyTranslation> AppStoreModifierHotkeyRoad::wantedWatch() const {
    if (roads_.road() != HotkeyRoad::desktopShortcutPortal || !modifierAloneArrives()) {
        return std::nullopt;
    }
    const AppStoreHotkeyTranslation translation = AppStoreHotkeyTranslation::resolve(
        *defaults_, AppPreferences(defaults_).hotkeyInteractionBehavior());
    if (translation.registration.kind !=
        AppStoreHotkeyTranslation::Registration::Kind::modifierOnly) {
        return std::nullopt;
    }
    return translation;
}

bool AppStoreModifierHotkeyRoad::modifierAloneArrives() const {
    return status_ != nullptr && status_->modifierAloneArrives();
}

// Wraps a monitor installer so that the handlers it installs ask holdsKeysBack first. The lambdas
// hold copies of the function and the handlers, not this object. An empty installer stays empty,
// so the coordinator can still tell that there is none.
AppStoreModifierHotkeyCoordinator::AddMonitor AppStoreModifierHotkeyRoad::heldBackUnless(
    AppHotkeyMonitorCoordinator::AddMonitor addMonitor) const {
    if (!addMonitor) {
        return {};
    }
    return [addMonitor = std::move(addMonitor), holdsKeysBack = holdsKeysBack_](
               AppStoreModifierHotkeyCoordinator::MonitorHandlers handlers) {
        const auto heldBack = [holdsKeysBack] {
            return holdsKeysBack && holdsKeysBack();
        };
        return addMonitor(AppHotkeyMonitorCoordinator::MonitorHandlers{
            .handleHotkeyDown =
                [heldBack, keyDown = handlers.keyDown](const HotkeyKeyEvent& event) {
                    // Auto-repeat is dropped because a key kept down is one press. The hold-back
                    // question is asked at each event, so its answer may change while the watch
                    // goes on.
                    if (!event.isRepeat && !heldBack()) {
                        keyDown(event);
                    }
                    // Observed, never taken from the focused window.
                    return false;
                },
            .handleHotkeyUp = [](const HotkeyKeyEvent&) { return false; },
            .handleFlagsChanged =
                [heldBack, flagsChanged = handlers.flagsChanged](const HotkeyKeyEvent& event) {
                    if (!heldBack()) {
                        flagsChanged(event);
                    }
                },
        });
    };
}

// A tap goes through the ordinary key down and key up, and a hold has calls of its own, as it must
// start, stop or cancel push-to-talk. Capturing this is sound because the coordinator that keeps
// the callbacks is a member and goes with the road.
AppStoreModifierHotkeyCoordinator::Callbacks AppStoreModifierHotkeyRoad::interactionCallbacks() {
    return {
        .onPressed =
            [this] {
                qCInfo(lcModifierHotkeyRoad,
                       "Standalone modifier hotkey tapped — activating recording");
                interaction_.keyDown(false);
            },
        .onReleased = [this] { interaction_.keyUp(); },
        .onHoldActivated =
            [this] {
                qCInfo(lcModifierHotkeyRoad,
                       "Standalone modifier hotkey held — activating recording");
                interaction_.beginStandaloneModifierHold();
            },
        .onHoldReleased = [this] { interaction_.handleModifierRelease(); },
        .onHoldCancelled = [this] { interaction_.cancelStandaloneModifierHold(); },
    };
}

} // namespace velmora
