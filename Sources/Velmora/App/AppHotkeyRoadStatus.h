#pragma once

#include "VelmoraCore/Shortcuts/Presentation/HotkeyRoadStatus.h"

#include <QMetaObject>

#include <memory>

namespace velmora {

class GlobalShortcutsHotkeySource;
class Pasteboard;

// The road the shell chose for the global hotkey, as the views see it: the
// shell tells it the road and source in use, the portal's source gives the
// desktop's trigger and its dialog, the compositor's commands say that the
// binding runs, and lines go on the program's clipboard.
class AppHotkeyRoadStatus final : public HotkeyRoadStatus {
    Q_OBJECT

public:
    // `currentDesktop` is $XDG_CURRENT_DESKTOP (colon-separated names).
    AppHotkeyRoadStatus(HotkeyRoad road, std::shared_ptr<Pasteboard> pasteboard,
                        QString currentDesktop);
    ~AppHotkeyRoadStatus() override;

    // The road chosen, with its source's capabilities, and the portal's
    // source when the road is the portal (followed until replaced).
    void use(HotkeyRoad road, HotkeySourceCapabilities capabilities,
             std::shared_ptr<GlobalShortcutsHotkeySource> portalSource);
    // A `dantrel --hotkey` command reached the compositor's source.
    void compositorCommandArrived();

    HotkeyRoad road() const override { return road_; }
    HotkeySourceCapabilities capabilities() const override { return capabilities_; }
    bool onlyTapsArrive() const override;
    bool isKdeDesktop() const override;
    QString desktopTrigger() const override;
    bool compositorBindingSeen() const override { return compositorBindingSeen_; }
    void changeShortcut(std::function<void(bool accepted)> done) override;
    bool copyToClipboard(const QString& text) override;

private:
    bool desktopIs(const QString& name) const;

    HotkeyRoad road_;
    HotkeySourceCapabilities capabilities_;
    std::shared_ptr<GlobalShortcutsHotkeySource> portalSource_;
    QMetaObject::Connection portalConnection_;
    const std::shared_ptr<Pasteboard> pasteboard_;
    const QString currentDesktop_;
    bool compositorBindingSeen_ = false;
};

} // namespace velmora
