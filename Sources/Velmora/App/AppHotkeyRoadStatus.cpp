/*
 * Keeps track of which road hotkeys arrive by and answers questions about what that road can do.
 * use() switches the road, its capabilities and the portal source together; later findings, such
 * as a modifier arriving alone or a first compositor command, refine the answers. Both kinds of
 * change are announced through changed(), so a view can ask again. One finding is stored in the
 * defaults under the desktop's name and read back at construction.
 */
#include "AppHotkeyRoadStatus.h"

#include "VelmoraCore/Contracts/Hotkeys/DesktopHotkeyBindings.h"
#include "VelmoraCore/Contracts/Insertion/Pasteboard.h"
#include "VelmoraCore/Platform/Portal/GlobalShortcutsHotkeySource.h"
#include "VelmoraCore/Preferences/ShortcutChordLabel.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <utility>

namespace velmora {

// The last initializer reads defaults_ and currentDesktop_, so both must be declared before
// modifierAloneArrives_. A stored "KDE" counts only while the current desktop is "KDE" too; an
// empty desktop name never matches.
AppHotkeyRoadStatus::AppHotkeyRoadStatus(
    HotkeyRoad road, std::shared_ptr<Pasteboard> pasteboard, QString currentDesktop,
    std::shared_ptr<UserDefaultsStore> defaults,
    std::shared_ptr<const DesktopHotkeyBindings> desktopBindings)
    : road_(road)
    , pasteboard_(std::move(pasteboard))
    , currentDesktop_(std::move(currentDesktop))
    , defaults_(std::move(defaults))
    , desktopBindings_(std::move(desktopBindings))
    , modifierAloneArrives_(defaults_ && !currentDesktop_.isEmpty() &&
                            defaults_->string(QString(modifierAloneDesktopKey)) ==
                                currentDesktop_) {}

// The portal source is shared and may outlive this object, so the link is cut before any member is
// destroyed.
AppHotkeyRoadStatus::~AppHotkeyRoadStatus() {
    disconnect(portalConnection_);
}

void AppHotkeyRoadStatus::use(HotkeyRoad road, HotkeySourceCapabilities capabilities,
                              std::shared_ptr<GlobalShortcutsHotkeySource> portalSource,
                              Reason reason) {
    // Without this, a replaced source would go on announcing its changes through this object.
    disconnect(portalConnection_);
    road_ = road;
    reason_ = reason;
    capabilities_ = capabilities;
    portalSource_ = std::move(portalSource);
    if (portalSource_) {
        portalConnection_ =
            connect(portalSource_.get(), &GlobalShortcutsHotkeySource::bindingChanged, this,
                    &HotkeyRoadStatus::changed);
    }
    Q_EMIT changed();
}

HotkeySourceCapabilities AppHotkeyRoadStatus::capabilities() const {
    HotkeySourceCapabilities capabilities = capabilities_;
    // The portal binds no modifier on its own; where one arrives, it is
    // observed instead.
    if (road_ == HotkeyRoad::desktopShortcutPortal && modifierAloneArrives_) {
        capabilities.seesModifierAlone = true;
    }
    return capabilities;
}

void AppHotkeyRoadStatus::modifierArrivalChecked(bool arrived) {
    if (defaults_) {
        const QString key(modifierAloneDesktopKey);
        if (arrived) {
            defaults_->setString(key, currentDesktop_);
        } else if (defaults_->string(key) == currentDesktop_) {
            // Removed only when the entry names this desktop, so a failed check on GNOME leaves a
            // finding stored for KDE in place.
            defaults_->removeObject(key);
        }
    }
    if (std::exchange(modifierAloneArrives_, arrived) != arrived) {
        Q_EMIT changed();
    }
}

void AppHotkeyRoadStatus::compositorCommandArrived() {
    // Only the first command emits; the flag is never cleared here.
    if (!std::exchange(compositorBindingSeen_, true)) {
        Q_EMIT changed();
    }
}

bool AppHotkeyRoadStatus::desktopIs(const QString& name) const {
    // The name may be a colon-separated list: "ubuntu:GNOME" matches "gnome", while
    // "GNOME-Classic" alone does not, since whole entries are compared.
    return currentDesktop_.split(u':').contains(name, Qt::CaseInsensitive);
}

bool AppHotkeyRoadStatus::onlyTapsArrive() const {
    // GNOME's and KDE's custom shortcuts run their command once per press.
    return road_ == HotkeyRoad::compositorKeyBinding &&
           (desktopIs(QStringLiteral("GNOME")) || desktopIs(QStringLiteral("KDE")));
}

bool AppHotkeyRoadStatus::isKdeDesktop() const {
    return desktopIs(QStringLiteral("KDE"));
}

QString AppHotkeyRoadStatus::desktopTrigger() const {
    if (portalSource_) {
        return portalSource_->recordingTriggerDescription();
    }
    // GNOME's custom shortcuts bind only on GNOME, whatever else has their
    // settings installed.
    if (road_ != HotkeyRoad::compositorKeyBinding || !desktopBindings_ ||
        !desktopIs(QStringLiteral("GNOME"))) {
        return {};
    }
    const std::optional<GlobalHotkeyChord> chord = desktopBindings_->hotkeyCommandChord();
    return chord ? ShortcutChordLabel::text(chord->keyCode, chord->modifiers) : QString();
}

void AppHotkeyRoadStatus::changeShortcut(std::function<void(bool accepted)> done) {
    // Without a portal, done is called with false before this method returns.
    if (!portalSource_) {
        done(false);
        return;
    }
    portalSource_->changeShortcuts(std::move(done));
}

bool AppHotkeyRoadStatus::copyToClipboard(const QString& text) {
    if (!pasteboard_) {
        return false;
    }
    pasteboard_->setString(text);
    // Reads the text back, so true means that the clipboard really holds it.
    return pasteboard_->string() == text;
}

} // namespace velmora
