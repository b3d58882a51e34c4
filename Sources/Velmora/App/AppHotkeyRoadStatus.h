#pragma once

#include "VelmoraCore/Shortcuts/Presentation/HotkeyRoadStatus.h"

#include <QMetaObject>

#include <memory>

namespace velmora {

class GlobalShortcutsHotkeySource;
class Pasteboard;

// The road the root chose for the global hotkey, as the views see it: the
// root's hotkey roads tell it the road and source in use and why, the portal's source gives the
// desktop's trigger and its dialog, the compositor's commands say that the
// binding runs, and lines go on the program's clipboard.
class AppHotkeyRoadStatus final : public HotkeyRoadStatus {
    Q_OBJECT

public:
    // `currentDesktop` is $XDG_CURRENT_DESKTOP (colon-separated names).
    AppHotkeyRoadStatus(HotkeyRoad road, std::shared_ptr<Pasteboard> pasteboard,
                        QString currentDesktop);
    ~AppHotkeyRoadStatus() override;

    // The road chosen, with its source's capabilities, the portal's source
    // when the road is the portal (followed until replaced), and why the
    // road is not the session's own.
    void use(HotkeyRoad road, HotkeySourceCapabilities capabilities,
             std::shared_ptr<GlobalShortcutsHotkeySource> portalSource,
             Reason reason = Reason::none);
    // A `dantrel --hotkey` command reached the compositor's source.
    void compositorCommandArrived();

    HotkeyRoad road() const override { return road_; }
    Reason reason() const override { return reason_; }
    HotkeySourceCapabilities capabilities() const override { return capabilities_; }
    bool onlyTapsArrive() const override;
    QString currentDesktop() const override { return currentDesktop_; }
    bool isKdeDesktop() const override;
    QString desktopTrigger() const override;
    bool compositorBindingSeen() const override { return compositorBindingSeen_; }
    void changeShortcut(std::function<void(bool accepted)> done) override;
    bool copyToClipboard(const QString& text) override;

private:
    bool desktopIs(const QString& name) const;

    HotkeyRoad road_;
    Reason reason_ = Reason::none;
    HotkeySourceCapabilities capabilities_;
    std::shared_ptr<GlobalShortcutsHotkeySource> portalSource_;
    QMetaObject::Connection portalConnection_;
    const std::shared_ptr<Pasteboard> pasteboard_;
    const QString currentDesktop_;
    bool compositorBindingSeen_ = false;
};

} // namespace velmora
