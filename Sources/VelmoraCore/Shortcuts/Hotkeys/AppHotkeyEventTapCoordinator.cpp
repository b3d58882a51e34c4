#include "AppHotkeyEventTapCoordinator.h"

#include "VelmoraCore/Platform/X11/X11HotkeySource.h"

namespace velmora {
namespace {

std::vector<X11HotkeySource::Chord> sourceChords(const std::vector<GlobalHotkeyChord>& chords) {
    std::vector<X11HotkeySource::Chord> converted;
    converted.reserve(chords.size());
    for (const GlobalHotkeyChord& chord : chords) {
        converted.push_back({chord.keyCode, chord.modifiers, chord.anyModifiers});
    }
    return converted;
}

class X11Installation final : public AppHotkeyEventTapCoordinator::Installation {
public:
    explicit X11Installation(std::unique_ptr<X11HotkeySource> source)
        : source_(std::move(source)) {}

    bool isEnabled() const override { return source_->isHealthy(); }
    void reenable() override { source_->regrab(); }
    void setChords(std::vector<GlobalHotkeyChord> chords) override {
        source_->setChords(sourceChords(chords));
    }
    void setSuspended(bool suspended) override { source_->setGrabsSuspended(suspended); }

private:
    std::unique_ptr<X11HotkeySource> source_;
};

} // namespace

AppHotkeyEventTapCoordinator::CreateInstallation
AppHotkeyEventTapCoordinator::x11Installation(const QString& displayName) {
    return [displayName](EventHandlers handlers,
                         std::vector<GlobalHotkeyChord> chords) -> std::shared_ptr<Installation> {
        X11HotkeySource::Handlers sourceHandlers{
            std::move(handlers.handleHotkeyDown),
            std::move(handlers.handleHotkeyUp),
            std::move(handlers.handleFlagsChanged),
            std::move(handlers.handleRegularKeyObserved),
        };
        auto source = X11HotkeySource::start(X11HotkeySource::Mode::grab, std::move(sourceHandlers),
                                             sourceChords(chords), displayName);
        if (!source) {
            return nullptr;
        }
        return std::make_shared<X11Installation>(std::move(source));
    };
}

AppHotkeyEventTapCoordinator::AppHotkeyEventTapCoordinator(int maxInstallationRetries,
                                                           CreateInstallation createInstallation)
    : maxInstallationRetries_(maxInstallationRetries)
    , createInstallation_(std::move(createInstallation)) {}

bool AppHotkeyEventTapCoordinator::installTap(EventHandlers handlers,
                                              std::vector<GlobalHotkeyChord> chords) {
    std::shared_ptr<Installation> installation = createInstallation_(handlers, std::move(chords));
    if (!installation) {
        return false;
    }
    std::shared_ptr<Installation> replaced;
    {
        const std::lock_guard guard(stateLock_);
        replaced = std::exchange(installation_, std::move(installation));
        handlers_ = std::move(handlers);
    }
    return true;
}

void AppHotkeyEventTapCoordinator::tearDown() {
    std::shared_ptr<Installation> installation;
    {
        const std::lock_guard guard(stateLock_);
        installation = std::exchange(installation_, nullptr);
        handlers_.reset();
    }
    // The installation stops when the last reference goes, outside the lock.
    installation.reset();
}

std::shared_ptr<AppHotkeyEventTapCoordinator::Installation>
AppHotkeyEventTapCoordinator::currentInstallation() const {
    const std::lock_guard guard(stateLock_);
    return installation_;
}

bool AppHotkeyEventTapCoordinator::hasInstallation() const {
    return currentInstallation() != nullptr;
}

std::optional<bool> AppHotkeyEventTapCoordinator::tapIsEnabled() const {
    const auto installation = currentInstallation();
    if (!installation) {
        return std::nullopt;
    }
    return installation->isEnabled();
}

void AppHotkeyEventTapCoordinator::reenableTap() {
    if (const auto installation = currentInstallation()) {
        installation->reenable();
    }
}

void AppHotkeyEventTapCoordinator::updateChords(std::vector<GlobalHotkeyChord> chords) {
    if (const auto installation = currentInstallation()) {
        installation->setChords(std::move(chords));
    }
}

void AppHotkeyEventTapCoordinator::setSuspended(bool suspended) {
    if (const auto installation = currentInstallation()) {
        installation->setSuspended(suspended);
    }
}

} // namespace velmora
