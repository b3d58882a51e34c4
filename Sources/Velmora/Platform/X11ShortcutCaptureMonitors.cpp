#include "X11ShortcutCaptureMonitors.h"

#include "VelmoraCore/Contracts/Hotkeys/KeyCodes.h"
#include "VelmoraCore/Platform/X11/X11HotkeySource.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyMonitorCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"
#include "VelmoraCore/Shortcuts/ShortcutStoreLookup.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <map>
#include <memory>
#include <optional>
#include <set>

namespace velmora {
namespace {

using Coordinator = ShortcutCaptureMonitorCoordinator;
using Mask = Coordinator::EventMask;

// Every monitor of one set of operations, and the application event filter
// and raw-event source behind them.
class CaptureMonitorHub final : public QObject {
public:
    explicit CaptureMonitorHub(QString displayName) : displayName_(std::move(displayName)) {}

    ~CaptureMonitorHub() override { setFilterInstalled(false); }

    int addGlobal(Mask mask, Coordinator::GlobalHandler handler) {
        if (!globalSource_) {
            globalSource_ = startGlobalSource();
            if (!globalSource_) {
                return 0;
            }
        }
        const int id = nextId_++;
        globals_.emplace(id, Global{mask, std::move(handler)});
        return id;
    }

    int addLocal(Mask mask, Coordinator::LocalHandler handler) {
        if (QCoreApplication::instance() == nullptr) {
            return 0;
        }
        const int id = nextId_++;
        locals_.emplace(id, Local{mask, std::move(handler)});
        endingKey_.reset();
        setFilterInstalled(true);
        return id;
    }

    void remove(int id) {
        if (globals_.erase(id) > 0 && globals_.empty()) {
            globalSource_.reset();
        }
        if (locals_.erase(id) > 0 && locals_.empty()) {
            // The press that ended the capture may not have reached the
            // window yet: it is kept from the widgets when it does.
            if (deliveringKeyDown_ && !swallowedCodes().contains(deliveringKeyDown_->keyCode)) {
                endingKey_ = deliveringKeyDown_;
            }
            updateFilter();
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ApplicationDeactivate) {
            // Keys released in another application are not seen here.
            modifiersHeld_.clear();
            swallowed_.clear();
            endingKey_.reset();
            updateFilter();
            return false;
        }
        // Each key event reaches the filter once, for its window.
        if (!watched->isWindowType() ||
            (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)) {
            return false;
        }
        const auto& key = static_cast<const QKeyEvent&>(*event);
        const bool swallow =
            event->type() == QEvent::KeyPress ? handlePress(key) : handleRelease(key);
        updateFilter();
        return swallow;
    }

private:
    struct Global {
        Mask mask;
        Coordinator::GlobalHandler handler;
    };
    struct Local {
        Mask mask;
        Coordinator::LocalHandler handler;
    };

    AppHotkeyMonitorCoordinator::MonitorToken startGlobalSource() {
        const QPointer<CaptureMonitorHub> self(this);
        return AppHotkeyMonitorCoordinator::observingMonitor(
            X11HotkeySource::maker(X11HotkeySource::Mode::observe, displayName_))({
            [self](const HotkeyKeyEvent& event) {
                if (self && !event.isRepeat) {
                    self->deliveringKeyDown_ = event;
                    self->deliverGlobal(Mask::keyDown, event);
                    if (self) {
                        self->deliveringKeyDown_.reset();
                    }
                }
                return false;
            },
            [](const HotkeyKeyEvent&) { return false; },
            [self](const HotkeyKeyEvent& event) {
                if (self) {
                    self->deliverGlobal(Mask::flagsChanged, event);
                }
            },
        });
    }

    void deliverGlobal(Mask mask, const HotkeyKeyEvent& event) {
        // Copied: a handler may remove monitors.
        const std::map<int, Global> globals = globals_;
        for (const auto& [id, monitor] : globals) {
            if (monitor.mask == mask && globals_.contains(id)) {
                monitor.handler(event);
            }
        }
    }

    // What the local monitors of the mask make of the event; unchanged when
    // there are none.
    std::optional<HotkeyKeyEvent> deliverLocal(Mask mask, const HotkeyKeyEvent& event) {
        for (const auto& [id, monitor] : std::map<int, Local>(locals_)) {
            if (monitor.mask == mask) {
                return monitor.handler(event);
            }
        }
        return event;
    }

    // The flags of the modifier keys held, device-side bits included.
    quint64 heldFlags() const {
        quint64 flags = 0;
        for (const qint64 keyCode : modifiersHeld_) {
            flags |= static_cast<quint64>(
                AppStoreHotkeyTranslation::requiredModifierRaw(keyCode).value_or(0));
            flags |= AppStoreHotkeyTranslation::deviceModifierBit(keyCode).value_or(0);
        }
        return flags;
    }

    static bool isModifierKey(qint64 keyCode) {
        return AppStoreHotkeyTranslation::modifierVirtualKeyCodes().contains(keyCode);
    }

    QSet<qint64> swallowedCodes() const {
        QSet<qint64> codes;
        for (const auto& [native, keyCode] : swallowed_) {
            if (keyCode) {
                codes.insert(*keyCode);
            }
        }
        return codes;
    }

    bool handlePress(const QKeyEvent& key) {
        const quint32 native = key.nativeScanCode();
        if (key.isAutoRepeat() && swallowed_.contains(native)) {
            // A repeat of a key kept from the widgets.
            return true;
        }
        // A fresh press: its release may have gone to another client.
        swallowed_.erase(native);
        const std::optional<qint64> keyCode = KeyCodes::keyCode(key.nativeVirtualKey());
        const quint64 stateFlags =
            static_cast<quint64>(KeyCodes::storedModifierMask(key.nativeModifiers()));
        const bool isModifier = keyCode && isModifierKey(*keyCode);
        if (isModifier) {
            modifiersHeld_.insert(*keyCode);
        }
        if (endingKey_ && keyCode && *keyCode == endingKey_->keyCode &&
            ShortcutStoreLookup::normalizedModifiers(stateFlags) ==
                ShortcutStoreLookup::normalizedModifiers(endingKey_->modifierFlags)) {
            endingKey_.reset();
            swallowed_.emplace(native, keyCode);
            return true;
        }
        if (!isModifier) {
            endingKey_.reset();
        }
        if (locals_.empty()) {
            return false;
        }
        bool swallow = true;
        if (isModifier) {
            // With the raw events reporting them, modifier keys pass: their
            // release may go to a client that grabbed the chord.
            swallow = globals_.empty() &&
                      !deliverLocal(Mask::flagsChanged,
                                    {static_cast<quint16>(*keyCode), heldFlags(), false});
        } else if (keyCode && globals_.empty()) {
            swallow = !deliverLocal(
                Mask::keyDown, {static_cast<quint16>(*keyCode), stateFlags, key.isAutoRepeat()});
        }
        // A key without a stored code is swallowed and changes nothing.
        if (swallow) {
            swallowed_.emplace(native, keyCode);
        }
        return swallow;
    }

    bool handleRelease(const QKeyEvent& key) {
        const quint32 native = key.nativeScanCode();
        const std::optional<qint64> keyCode = KeyCodes::keyCode(key.nativeVirtualKey());
        bool swallow = false;
        if (key.isAutoRepeat()) {
            return swallowed_.contains(native);
        }
        if (swallowed_.erase(native) > 0) {
            swallow = true;
        }
        if (keyCode && isModifierKey(*keyCode) && modifiersHeld_.erase(*keyCode) > 0 &&
            !locals_.empty() && globals_.empty()) {
            const HotkeyKeyEvent event{static_cast<quint16>(*keyCode), heldFlags(), false};
            swallow = !deliverLocal(Mask::flagsChanged, event) || swallow;
        }
        return swallow;
    }

    void updateFilter() {
        setFilterInstalled(!locals_.empty() || !swallowed_.empty() || endingKey_.has_value());
    }

    void setFilterInstalled(bool installed) {
        QCoreApplication* application = QCoreApplication::instance();
        if (installed == filterInstalled_ || application == nullptr) {
            return;
        }
        filterInstalled_ = installed;
        if (installed) {
            application->installEventFilter(this);
        } else {
            application->removeEventFilter(this);
            modifiersHeld_.clear();
        }
    }

    const QString displayName_;
    int nextId_ = 1;
    std::map<int, Global> globals_;
    std::map<int, Local> locals_;
    AppHotkeyMonitorCoordinator::MonitorToken globalSource_;
    bool filterInstalled_ = false;
    // Modifier keys held, as the program's windows saw them.
    std::set<qint64> modifiersHeld_;
    // Keys whose press was kept from the widgets (by the server's key
    // number): their repeats and release are kept too.
    std::map<quint32, std::optional<qint64>> swallowed_;
    // The press the raw events are reporting right now.
    std::optional<HotkeyKeyEvent> deliveringKeyDown_;
    // The press that ended the capture before the window saw it.
    std::optional<HotkeyKeyEvent> endingKey_;
};

} // namespace

ShortcutCaptureMonitorCoordinator::MonitorOperations
X11ShortcutCaptureMonitors::operations(const QString& displayName) {
    auto hub = std::make_shared<CaptureMonitorHub>(displayName);
    const auto token = [](int id) -> Coordinator::MonitorToken {
        if (id == 0) {
            return nullptr;
        }
        return std::make_shared<int>(id);
    };
    return {
        [hub, token](Mask mask, Coordinator::GlobalHandler handler) {
            return token(hub->addGlobal(mask, std::move(handler)));
        },
        [hub, token](Mask mask, Coordinator::LocalHandler handler) {
            return token(hub->addLocal(mask, std::move(handler)));
        },
        [hub](const Coordinator::MonitorToken& token) {
            if (token) {
                hub->remove(*std::static_pointer_cast<int>(token));
            }
        },
    };
}

} // namespace velmora
