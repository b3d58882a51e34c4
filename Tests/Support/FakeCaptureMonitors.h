#pragma once

#include "VelmoraCore/Shortcuts/Hotkeys/ShortcutCaptureMonitorCoordinator.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace dantrel::test {

// Shortcut-capture monitors that live in a table instead of the window
// system: a test plays key events through them and reads what was installed
// and removed ("add global keyDown", "remove 3").
class FakeCaptureMonitors {
public:
    using Coordinator = velmora::ShortcutCaptureMonitorCoordinator;
    using Mask = Coordinator::EventMask;
    using Event = velmora::HotkeyKeyEvent;

    struct Monitor {
        bool isGlobal = false;
        Mask mask = Mask::keyDown;
        Coordinator::GlobalHandler global;
        Coordinator::LocalHandler local;
    };

    // Operations over this table, which must outlive them.
    Coordinator::MonitorOperations operations() {
        return {
            [this](Mask mask, Coordinator::GlobalHandler handler) -> Coordinator::MonitorToken {
                log.append(QStringLiteral("add global ") + name(mask));
                if (refuseGlobal) {
                    return nullptr;
                }
                return install({true, mask, std::move(handler), {}});
            },
            [this](Mask mask, Coordinator::LocalHandler handler) -> Coordinator::MonitorToken {
                log.append(QStringLiteral("add local ") + name(mask));
                return install({false, mask, {}, std::move(handler)});
            },
            [this](const Coordinator::MonitorToken& token) {
                const int id = *std::static_pointer_cast<int>(token);
                log.append(QStringLiteral("remove ") + QString::number(id));
                installed.erase(id);
            },
        };
    }

    // The event as the program's own window meets it: what the local
    // monitor of the mask lets through (the event itself without one).
    std::optional<Event> local(Mask mask, Event event) {
        for (const auto& [id, monitor] : std::map(installed)) {
            if (!monitor.isGlobal && monitor.mask == mask) {
                return monitor.local(event);
            }
        }
        return event;
    }
    // The event as another program's window meets it.
    void global(Mask mask, Event event) {
        for (const auto& [id, monitor] : std::map(installed)) {
            if (monitor.isGlobal && monitor.mask == mask && installed.contains(id)) {
                monitor.global(event);
            }
        }
    }

    std::optional<Event> keyDown(quint16 keyCode, quint64 flags) {
        return local(Mask::keyDown, {keyCode, flags, false});
    }
    std::optional<Event> flagsChanged(quint16 keyCode, quint64 flags) {
        return local(Mask::flagsChanged, {keyCode, flags, false});
    }

    QStringList log;
    std::map<int, Monitor> installed;
    bool refuseGlobal = false;

private:
    static QString name(Mask mask) {
        return mask == Mask::keyDown ? QStringLiteral("keyDown") : QStringLiteral("flags");
    }
    Coordinator::MonitorToken install(Monitor monitor) {
        const int id = nextId_++;
        installed.emplace(id, std::move(monitor));
        return std::make_shared<int>(id);
    }
    int nextId_ = 1;
};

} // namespace dantrel::test
