#pragma once

#include "VelmoraCore/Contracts/Hotkeys/HotkeyKeyEvent.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// Records one key chord for a shortcut field of the settings. While armed it
// watches key presses and modifier changes through four monitors (global
// and local, for key-down and for modifier changes) and turns the first
// qualifying input into a key code, modifier flags and a display text:
// at least one of Control, Option, Shift and Command with a key ("⌃⌥ D"),
// or a modifier key pressed and released on its own ("Right Command").
// Escape cancels, whatever modifiers are held. Keys without a modifier are
// swallowed and ignored.
//
// The monitors are injected, so the coordinator runs without a window
// system. Callbacks run after the coordinator is idle and its monitors are
// gone, so a callback may arm it again at once. Main thread only.
class ShortcutCaptureMonitorCoordinator {
public:
    // The event masks the monitors are installed for.
    enum class EventMask : quint64 {
        keyDown = 1 << 10,
        flagsChanged = 1 << 12,
    };

    // A monitor stays installed until its token is passed to RemoveMonitor.
    using MonitorToken = std::shared_ptr<void>;
    // Observes events sent to other applications; cannot swallow them.
    using GlobalHandler = std::function<void(const HotkeyKeyEvent&)>;
    // Filters the application's own events: none swallows the event.
    using LocalHandler = std::function<std::optional<HotkeyKeyEvent>(const HotkeyKeyEvent&)>;
    // Each returns none when the monitor cannot be installed.
    using AddGlobalMonitor = std::function<MonitorToken(EventMask, GlobalHandler)>;
    using AddLocalMonitor = std::function<MonitorToken(EventMask, LocalHandler)>;
    using RemoveMonitor = std::function<void(const MonitorToken&)>;

    struct MonitorOperations {
        AddGlobalMonitor addGlobalMonitor;
        AddLocalMonitor addLocalMonitor;
        RemoveMonitor removeMonitor;
    };

    using OnCapture = std::function<void(int keyCode, quint64 modifiers, const QString& display)>;
    using OnCancel = std::function<void()>;

    struct StandaloneModifier {
        quint64 modifier = 0;
        QString displayName;

        bool operator==(const StandaloneModifier&) const = default;
    };

    static constexpr quint16 escapeKeyCode = 53;

    explicit ShortcutCaptureMonitorCoordinator(MonitorOperations operations);
    // Removes the monitors it installed.
    ~ShortcutCaptureMonitorCoordinator();
    ShortcutCaptureMonitorCoordinator(const ShortcutCaptureMonitorCoordinator&) = delete;
    ShortcutCaptureMonitorCoordinator& operator=(const ShortcutCaptureMonitorCoordinator&) = delete;

    // Arms or disarms, replacing both callbacks and forgetting a modifier
    // key seen going down. Arming installs the monitors that are missing;
    // disarming removes every installed one.
    void update(bool isRecording, OnCapture onCapture, OnCancel onCancel);

    bool isRecording() const { return isRecording_; }
    int installedMonitorCount() const;

    // The event to let through, or none to swallow it.
    std::optional<HotkeyKeyEvent> handleKeyDown(const HotkeyKeyEvent& event);
    std::optional<HotkeyKeyEvent> handleFlagsChanged(const HotkeyKeyEvent& event);

    // Modifier glyphs in the order ⌃⌥⇧⌘; other bits are ignored.
    static QString modifierString(quint64 modifiers);
    // The key's name, or "Key" followed by its code (ShortcutChordLabel::keyName).
    static QString keyName(quint16 keyCode);
    // The modifier keys that can be recorded alone (Caps Lock cannot).
    static std::optional<StandaloneModifier> standaloneModifier(quint16 keyCode);

private:
    struct PendingModifier {
        quint16 keyCode = 0;
        quint64 modifier = 0;
        QString display;
    };

    void installMissingMonitors();
    void removeMonitors();
    // Idle, without monitors, before a callback is told.
    void finish();

    const MonitorOperations operations_;
    MonitorToken globalKeyDownMonitor_;
    MonitorToken localKeyDownMonitor_;
    MonitorToken globalFlagsMonitor_;
    MonitorToken localFlagsMonitor_;
    bool isRecording_ = false;
    OnCapture onCapture_;
    OnCancel onCancel_;
    std::optional<PendingModifier> pendingStandaloneModifier_;
    // Installed handlers hold this weakly: a monitor that outlives the
    // coordinator does nothing (a local one lets events through).
    std::shared_ptr<ShortcutCaptureMonitorCoordinator*> self_;
};

} // namespace velmora
