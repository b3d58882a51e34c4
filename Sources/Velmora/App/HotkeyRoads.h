#pragma once

#include "VelmoraCore/Contracts/Hotkeys/HotkeyCommand.h"
#include "VelmoraCore/Contracts/Hotkeys/HotkeyRoad.h"
#include "VelmoraCore/Contracts/Hotkeys/PortalShortcutBinding.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyEventTapCoordinator.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyRoadStatus.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class AppHotkeyRoadStatus;
class CompositorCommandHotkeySource;
class ContinuousClock;
class DesktopPortalFrontend;
class GlobalShortcutsHotkeySource;
class UserDefaultsStore;

// The ways the global hotkey can reach the program, and the choice among
// them, built once by the composition root: the X11 key grab, the
// compositor's key binding (fed by later launches' `dantrel --hotkey`) and
// the desktop's GlobalShortcuts portal.
//
// On X11 the key grab, at once. On a Wayland session the portal when the
// frontend offers GlobalShortcuts, else the compositor's binding; without a
// session bus the compositor's binding at once. The choice is made again
// whenever the frontend or a desktop backend joins or leaves the bus. When
// the portal declines the binding (refused, unanswered, or its backend is
// gone) the compositor's binding takes over, and the user is told once what
// to bind; the portal is tried again when a frontend or backend next joins.
// Each change of road is logged once, handed to the views' status, and
// announced by roadChanged, whose receiver sets the hotkey up on the new
// road. The portal binds no modifier key on its own: such a recording
// hotkey is refused there, unless the status says modifiers arrive alone on
// this desktop, where it is observed instead (AppStoreModifierHotkeyRoad)
// and nothing is bound for it. Main thread only.
class HotkeyRoads final : public QObject {
    Q_OBJECT

public:
    // Why the road in use is not the session's own.
    using Reason = HotkeyRoadStatus::Reason;

    struct Environment {
        bool waylandSession = false;
        // Whether the program reached a session bus.
        bool sessionBus = true;
        // The session bus's portal frontend; null where there is none.
        DesktopPortalFrontend* portal = nullptr;
        // The X display of the key grab ($DISPLAY when empty).
        QString displayName;
        // A road fixed by the caller, used as it is.
        std::optional<HotkeyRoad> fixedRoad;
        // Says a message to the user (a notification).
        std::function<void(const QString&)> tellUser;
    };

    static inline const QString portalDeclinedMessage = QStringLiteral(
        "Your desktop's shortcut service did not bind Dantrel's hotkey. To dictate with a key, "
        "bind it in your desktop's keyboard settings to the command dantrel --hotkey tap "
        "(or to dantrel --hotkey press and dantrel --hotkey release); Settings, Shortcuts "
        "shows the lines.");

    // `clock`, `status` (when given) and the portal outlive the roads.
    HotkeyRoads(Environment environment, ContinuousClock& clock,
                std::shared_ptr<const UserDefaultsStore> defaults, AppHotkeyRoadStatus* status);
    ~HotkeyRoads() override;
    HotkeyRoads(const HotkeyRoads&) = delete;
    HotkeyRoads& operator=(const HotkeyRoads&) = delete;

    // Makes the first choice; later ones follow the bus by themselves.
    void start();
    // The road in use; none until the first choice is made.
    std::optional<HotkeyRoad> road() const { return road_; }
    Reason reason() const { return reason_; }
    // The session's first guess, for what is shown before the choice.
    HotkeyRoad firstGuess() const { return firstGuessFor(environment_); }
    static HotkeyRoad firstGuessFor(const Environment& environment);
    // Sets the hotkey up on the road in use.
    AppHotkeyEventTapCoordinator::CreateInstallation installation();
    // The X11 source that observes every key, for the hotkey's fall-back.
    MakeHotkeySource observingSource() const;
    // A command of a launch, handed to the compositor's source; false when
    // the road in use takes no commands. Before the first choice the command
    // is held and handed on once the road is chosen: only the command of the
    // launch that started this instance comes then, since a later launch's
    // is refused while takesCommands() is false, so nothing is replayed out
    // of its order or answered before it is acted on.
    bool receive(const LaunchedHotkeyCommand& command);
    // Whether receive() would act on a command now: a road is chosen and
    // takes commands.
    bool takesCommands() const;
    // Refuses a command that came while none is taken and says why, for the
    // launch that sent it. A command held for the first choice goes with it:
    // a press replayed after its release was refused would start a
    // recording nothing ends.
    QString refuseCommand();
    // The portal's source while the road is the portal; null otherwise.
    GlobalShortcutsHotkeySource* portalSource() const;

Q_SIGNALS:
    // The road in use changed (or was chosen the first time).
    void roadChanged(HotkeyRoad road);

private:
    void choose();
    void use(HotkeyRoad road, Reason reason);
    void followPortalSource();
    void tellStatus();
    GlobalHotkeyChord recordingChord() const;
    // The recording hotkey as the portal binds it.
    PortalShortcutBinding recordingBinding(const GlobalHotkeyChord& recording) const;
    std::shared_ptr<GlobalShortcutsHotkeySource> makePortalSource();

    const Environment environment_;
    ContinuousClock& clock_;
    const std::shared_ptr<const UserDefaultsStore> defaults_;
    AppHotkeyRoadStatus* const status_;
    const std::shared_ptr<CompositorCommandHotkeySource> compositorSource_;
    std::shared_ptr<GlobalShortcutsHotkeySource> portalSource_;
    std::optional<HotkeyRoad> road_;
    Reason reason_ = Reason::none;
    // The portal declined: it is not chosen again until a frontend or
    // backend joins the bus.
    bool portalDeclined_ = false;
    bool started_ = false;
    // Counts the choices asked for, so only the latest answer counts.
    std::uint64_t choice_ = 0;
    // Commands that came before the first choice.
    std::vector<LaunchedHotkeyCommand> heldCommands_;
};

} // namespace velmora
