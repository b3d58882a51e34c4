#include "AppHotkeyRoadStatus.h"

#include "VelmoraCore/Contracts/Insertion/Pasteboard.h"
#include "VelmoraCore/Platform/Portal/GlobalShortcutsHotkeySource.h"

#include <utility>

namespace velmora {

AppHotkeyRoadStatus::AppHotkeyRoadStatus(HotkeyRoad road, std::shared_ptr<Pasteboard> pasteboard,
                                         QString currentDesktop)
    : road_(road), pasteboard_(std::move(pasteboard)), currentDesktop_(std::move(currentDesktop)) {}

AppHotkeyRoadStatus::~AppHotkeyRoadStatus() {
    disconnect(portalConnection_);
}

void AppHotkeyRoadStatus::use(HotkeyRoad road, HotkeySourceCapabilities capabilities,
                              std::shared_ptr<GlobalShortcutsHotkeySource> portalSource,
                              Reason reason) {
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

void AppHotkeyRoadStatus::compositorCommandArrived() {
    if (!std::exchange(compositorBindingSeen_, true)) {
        Q_EMIT changed();
    }
}

bool AppHotkeyRoadStatus::desktopIs(const QString& name) const {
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
    return portalSource_ ? portalSource_->recordingTriggerDescription() : QString();
}

void AppHotkeyRoadStatus::changeShortcut(std::function<void(bool accepted)> done) {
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
    return pasteboard_->string() == text;
}

} // namespace velmora
