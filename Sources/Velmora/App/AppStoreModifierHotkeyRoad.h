#pragma once

#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyMonitorCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreModifierHotkeyCoordinator.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class AppHotkeyInteractionCoordinator;
class ContinuousClock;
class HotkeyRoadStatus;
class HotkeyRoads;
class UserDefaultsStore;

// A modifier key on its own as the recording hotkey where the desktop's
// GlobalShortcuts portal carries the hotkey. The portal binds no modifier
// alone, so the key is observed instead: through the X11 source on the
// desktop's Xwayland, whose raw events carry the modifiers typed into
// Wayland windows where the desktop forwards them (KDE's "Legacy X11 App
// Support"), and through the program's own key monitor inside its windows.
// An AppStoreModifierHotkeyCoordinator turns the key's presses and releases
// into the hotkey's, and they drive the interaction coordinator as the X11
// road's modifier hotkey does: a tap is a press and a release under the
// chosen behaviour, a hold past the activation delay starts push-to-talk and
// its release stops it, a regular key during the hold cancels it.
//
// It watches while the road is the portal, the stored hotkey is one of the
// modifier keys usable alone and the road's status says modifiers arrive on
// their own on this desktop (the "Press it now" check saw one); it follows
// the road, the stored hotkey and its behaviour, and the status by itself,
// and a watch that stays as it was keeps its state. Keys are dropped while
// `holdsKeysBack` answers true (a chord being captured, onboarding shown).
// Main thread only.
class AppStoreModifierHotkeyRoad final : public QObject {
    Q_OBJECT

public:
    // `roads`, `status` (when given), `interaction` and `clock` outlive the
    // road; the monitors are the observing ones of the hotkey's fall-back.
    AppStoreModifierHotkeyRoad(HotkeyRoads& roads, HotkeyRoadStatus* status,
                               std::shared_ptr<UserDefaultsStore> defaults,
                               AppHotkeyInteractionCoordinator& interaction, ContinuousClock& clock,
                               AppHotkeyMonitorCoordinator::AddMonitor addGlobalMonitor,
                               AppHotkeyMonitorCoordinator::AddMonitor addLocalMonitor,
                               std::function<bool()> holdsKeysBack = {});
    ~AppStoreModifierHotkeyRoad() override;
    AppStoreModifierHotkeyRoad(const AppStoreModifierHotkeyRoad&) = delete;
    AppStoreModifierHotkeyRoad& operator=(const AppStoreModifierHotkeyRoad&) = delete;

    // Watches, or stops, as the road, the stored hotkey and the status say
    // now.
    void refresh();
    // Stops watching for good (termination).
    void stop();

    bool isWatching() const { return coordinator_.isMonitoring(); }
    const AppStoreModifierHotkeyCoordinator& coordinator() const { return coordinator_; }

private:
    // The hotkey to watch now; none when nothing is to be watched.
    std::optional<AppStoreHotkeyTranslation> wantedWatch() const;
    bool modifierAloneArrives() const;
    AppStoreModifierHotkeyCoordinator::AddMonitor
    heldBackUnless(AppHotkeyMonitorCoordinator::AddMonitor addMonitor) const;
    AppStoreModifierHotkeyCoordinator::Callbacks interactionCallbacks();

    HotkeyRoads& roads_;
    HotkeyRoadStatus* const status_;
    const std::shared_ptr<UserDefaultsStore> defaults_;
    AppHotkeyInteractionCoordinator& interaction_;
    const std::function<bool()> holdsKeysBack_;
    AppStoreModifierHotkeyCoordinator coordinator_;
    // The watch last asked for, started or not: asked again only when it
    // changes.
    std::optional<AppStoreHotkeyTranslation> asked_;
    bool stopped_ = false;
};

} // namespace velmora
