#pragma once

#include "VelmoraCore/Shortcuts/Presentation/HotkeyRoadStatus.h"

#include <QLatin1StringView>
#include <QMetaObject>

#include <memory>

namespace velmora {

class DesktopHotkeyBindings;
class GlobalShortcutsHotkeySource;
class Pasteboard;
class UserDefaultsStore;

// The road the root chose for the global hotkey, as the views see it: the
// root's hotkey roads tell it the road and source in use and why, the portal's source gives the
// desktop's trigger and its dialog, the compositor's commands say that the
// binding runs, and lines go on the program's clipboard. On GNOME's
// compositor road the desktop's trigger is the key its custom shortcut
// binds to `dantrel --hotkey`, read from the desktop's settings at each
// ask. What the "Press it
// now" check saw is kept in the settings, under the desktop it ran on: a
// modifier-only hotkey chosen after it must go on working, and be shown as
// usable, at the next launch.
class AppHotkeyRoadStatus final : public HotkeyRoadStatus {
    Q_OBJECT

public:
    // Where the check's outcome is kept (the desktop's names).
    static constexpr QLatin1StringView modifierAloneDesktopKey{"modifierAloneArrivesOnDesktop"};

    // `currentDesktop` is $XDG_CURRENT_DESKTOP (colon-separated names).
    // Without `defaults` the check's outcome lasts as long as the status;
    // without `desktopBindings` no custom shortcut is read.
    AppHotkeyRoadStatus(HotkeyRoad road, std::shared_ptr<Pasteboard> pasteboard,
                        QString currentDesktop,
                        std::shared_ptr<UserDefaultsStore> defaults = nullptr,
                        std::shared_ptr<const DesktopHotkeyBindings> desktopBindings = nullptr);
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
    // The source's; on the portal a modifier on its own is seen where the
    // check saw one arrive.
    HotkeySourceCapabilities capabilities() const override;
    bool onlyTapsArrive() const override;
    QString currentDesktop() const override { return currentDesktop_; }
    bool isKdeDesktop() const override;
    QString desktopTrigger() const override;
    bool compositorBindingSeen() const override { return compositorBindingSeen_; }
    bool modifierAloneArrives() const override { return modifierAloneArrives_; }
    void changeShortcut(std::function<void(bool accepted)> done) override;
    bool copyToClipboard(const QString& text) override;
    void modifierArrivalChecked(bool arrived) override;

private:
    bool desktopIs(const QString& name) const;

    HotkeyRoad road_;
    Reason reason_ = Reason::none;
    HotkeySourceCapabilities capabilities_;
    std::shared_ptr<GlobalShortcutsHotkeySource> portalSource_;
    QMetaObject::Connection portalConnection_;
    const std::shared_ptr<Pasteboard> pasteboard_;
    const QString currentDesktop_;
    const std::shared_ptr<UserDefaultsStore> defaults_;
    const std::shared_ptr<const DesktopHotkeyBindings> desktopBindings_;
    bool compositorBindingSeen_ = false;
    bool modifierAloneArrives_ = false;
};

} // namespace velmora
