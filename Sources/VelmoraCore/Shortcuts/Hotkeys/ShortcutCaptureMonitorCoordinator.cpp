#include "ShortcutCaptureMonitorCoordinator.h"

#include "VelmoraCore/Contracts/Hotkeys/KeyCodes.h"
#include "VelmoraCore/Preferences/ShortcutChordLabel.h"
#include "VelmoraCore/Shortcuts/ShortcutStoreLookup.h"

#include <algorithm>
#include <array>
#include <utility>

namespace velmora {
namespace {

struct NamedModifierKey {
    quint16 keyCode;
    quint64 modifier;
    const char* name;
};

constexpr std::array standaloneModifiers{
    NamedModifierKey{54, KeyCodes::commandFlag, "Right Command"},
    NamedModifierKey{55, KeyCodes::commandFlag, "Left Command"},
    NamedModifierKey{56, KeyCodes::shiftFlag, "Left Shift"},
    NamedModifierKey{58, KeyCodes::optionFlag, "Left Option"},
    NamedModifierKey{59, KeyCodes::controlFlag, "Left Control"},
    NamedModifierKey{60, KeyCodes::shiftFlag, "Right Shift"},
    NamedModifierKey{61, KeyCodes::optionFlag, "Right Option"},
    NamedModifierKey{62, KeyCodes::controlFlag, "Right Control"},
};

} // namespace

ShortcutCaptureMonitorCoordinator::ShortcutCaptureMonitorCoordinator(MonitorOperations operations)
    : operations_(std::move(operations))
    , self_(std::make_shared<ShortcutCaptureMonitorCoordinator*>(this)) {}

ShortcutCaptureMonitorCoordinator::~ShortcutCaptureMonitorCoordinator() {
    self_.reset();
    removeMonitors();
}

int ShortcutCaptureMonitorCoordinator::installedMonitorCount() const {
    return static_cast<int>(globalKeyDownMonitor_ != nullptr) +
           static_cast<int>(localKeyDownMonitor_ != nullptr) +
           static_cast<int>(globalFlagsMonitor_ != nullptr) +
           static_cast<int>(localFlagsMonitor_ != nullptr);
}

void ShortcutCaptureMonitorCoordinator::update(bool isRecording, OnCapture onCapture,
                                               OnCancel onCancel) {
    isRecording_ = isRecording;
    onCapture_ = std::move(onCapture);
    onCancel_ = std::move(onCancel);
    pendingStandaloneModifier_.reset();
    if (isRecording) {
        installMissingMonitors();
    } else {
        removeMonitors();
    }
}

void ShortcutCaptureMonitorCoordinator::installMissingMonitors() {
    const std::weak_ptr<ShortcutCaptureMonitorCoordinator*> weak = self_;
    using Handle =
        std::optional<HotkeyKeyEvent> (ShortcutCaptureMonitorCoordinator::*)(const HotkeyKeyEvent&);
    const auto global = [&](MonitorToken& token, EventMask mask, Handle handle) {
        if (token || !operations_.addGlobalMonitor) {
            return;
        }
        token = operations_.addGlobalMonitor(mask, [weak, handle](const HotkeyKeyEvent& event) {
            if (const auto self = weak.lock()) {
                // A global monitor cannot swallow anything.
                static_cast<void>(((*self)->*handle)(event));
            }
        });
    };
    const auto local = [&](MonitorToken& token, EventMask mask, Handle handle) {
        if (token || !operations_.addLocalMonitor) {
            return;
        }
        token = operations_.addLocalMonitor(
            mask, [weak, handle](const HotkeyKeyEvent& event) -> std::optional<HotkeyKeyEvent> {
                if (const auto self = weak.lock()) {
                    return ((*self)->*handle)(event);
                }
                return event;
            });
    };
    global(globalKeyDownMonitor_, EventMask::keyDown,
           &ShortcutCaptureMonitorCoordinator::handleKeyDown);
    local(localKeyDownMonitor_, EventMask::keyDown,
          &ShortcutCaptureMonitorCoordinator::handleKeyDown);
    global(globalFlagsMonitor_, EventMask::flagsChanged,
           &ShortcutCaptureMonitorCoordinator::handleFlagsChanged);
    local(localFlagsMonitor_, EventMask::flagsChanged,
          &ShortcutCaptureMonitorCoordinator::handleFlagsChanged);
}

void ShortcutCaptureMonitorCoordinator::removeMonitors() {
    for (MonitorToken* token : {&globalKeyDownMonitor_, &localKeyDownMonitor_, &globalFlagsMonitor_,
                                &localFlagsMonitor_}) {
        if (*token) {
            const MonitorToken removed = std::exchange(*token, nullptr);
            if (operations_.removeMonitor) {
                operations_.removeMonitor(removed);
            }
        }
    }
}

void ShortcutCaptureMonitorCoordinator::finish() {
    isRecording_ = false;
    pendingStandaloneModifier_.reset();
    removeMonitors();
}

std::optional<HotkeyKeyEvent>
ShortcutCaptureMonitorCoordinator::handleKeyDown(const HotkeyKeyEvent& event) {
    if (!isRecording_) {
        return event;
    }
    if (event.keyCode == escapeKeyCode) {
        finish();
        // Copied: the callback may arm again and replace it.
        if (const OnCancel onCancel = onCancel_) {
            onCancel();
        }
        return std::nullopt;
    }
    const quint64 modifiers = ShortcutStoreLookup::normalizedModifiers(event.modifierFlags);
    if (modifiers == 0) {
        return std::nullopt;
    }
    const QString display = modifierString(modifiers) + u' ' + keyName(event.keyCode);
    finish();
    if (const OnCapture onCapture = onCapture_) {
        onCapture(event.keyCode, modifiers, display);
    }
    return std::nullopt;
}

std::optional<HotkeyKeyEvent>
ShortcutCaptureMonitorCoordinator::handleFlagsChanged(const HotkeyKeyEvent& event) {
    const std::optional<StandaloneModifier> standalone = standaloneModifier(event.keyCode);
    if (!isRecording_ || !standalone) {
        return event;
    }
    const quint64 modifiers = ShortcutStoreLookup::normalizedModifiers(event.modifierFlags);
    if ((modifiers & standalone->modifier) != 0) {
        pendingStandaloneModifier_ =
            PendingModifier{event.keyCode, standalone->modifier, standalone->displayName};
        return std::nullopt;
    }
    if (pendingStandaloneModifier_ && pendingStandaloneModifier_->keyCode == event.keyCode &&
        pendingStandaloneModifier_->modifier == standalone->modifier) {
        const PendingModifier captured = *pendingStandaloneModifier_;
        finish();
        if (const OnCapture onCapture = onCapture_) {
            onCapture(captured.keyCode, captured.modifier, captured.display);
        }
    }
    return std::nullopt;
}

QString ShortcutCaptureMonitorCoordinator::modifierString(quint64 modifiers) {
    QString glyphs;
    for (const KeyCodes::ModifierFlag& flag :
         KeyCodes::modifierFlagsIn(static_cast<qint64>(modifiers))) {
        glyphs += flag.symbol;
    }
    return glyphs;
}

QString ShortcutCaptureMonitorCoordinator::keyName(quint16 keyCode) {
    return ShortcutChordLabel::keyName(keyCode);
}

std::optional<ShortcutCaptureMonitorCoordinator::StandaloneModifier>
ShortcutCaptureMonitorCoordinator::standaloneModifier(quint16 keyCode) {
    const auto found =
        std::find_if(standaloneModifiers.begin(), standaloneModifiers.end(),
                     [keyCode](const NamedModifierKey& key) { return key.keyCode == keyCode; });
    if (found == standaloneModifiers.end()) {
        return std::nullopt;
    }
    return StandaloneModifier{found->modifier, QString::fromUtf8(found->name)};
}

} // namespace velmora
