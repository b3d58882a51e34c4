#pragma once

#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyMonitorCoordinator.h"

#include <QObject>

#include <set>

class QKeyEvent;

namespace velmora {

// The local half of the global hotkey's compatibility mode: an event filter
// on the application that shows every key event inside the program's own
// windows to the monitor handlers first, and swallows the presses and
// releases they claim. Modifier keys are reported as flag changes, with the
// device bits of the modifier keys held, and always pass. Main thread only.
class ApplicationKeyMonitor final : public QObject {
    Q_OBJECT

public:
    explicit ApplicationKeyMonitor(AppHotkeyMonitorCoordinator::MonitorHandlers handlers,
                                   QObject* parent = nullptr);
    ~ApplicationKeyMonitor() override;

    // Installs a monitor on the running application; the token removes it.
    static AppHotkeyMonitorCoordinator::AddMonitor localMonitor();
    // For the global monitor: the program's own windows are in front, where
    // this monitor sees the keys.
    static bool isApplicationActive();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKey(const QKeyEvent& key, bool isPress);

    const AppHotkeyMonitorCoordinator::MonitorHandlers handlers_;
    // Modifier keys pressed inside the program's windows and not released.
    std::set<qint64> modifierKeysDown_;
};

} // namespace velmora
