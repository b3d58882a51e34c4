/*
 * Keeps one running key source behind a replaceable installation and passes its events to the
 * handlers given at installTime. installTap builds and starts a SourceInstallation through the
 * creator function, whose GrabListener turns source events into handler calls. The other methods
 * take a reference to the current installation under the lock and call it after the lock is
 * released. Stopping is tied to lifetime: when the last reference to an installation goes, its
 * destructor stops the source.
 */
#include "AppHotkeyEventTapCoordinator.h"

#include <utility>

namespace velmora {
namespace {

// Hands a source's events to the grab handlers.
class GrabListener final : public HotkeySource::Listener {
public:
    explicit GrabListener(AppHotkeyEventTapCoordinator::EventHandlers handlers)
        : handlers_(std::move(handlers)) {}

    bool keyDown(const HotkeySourceEvent& event) override {
        // Without a handler the answer is false, so the key is not swallowed.
        return handlers_.handleHotkeyDown &&
               handlers_.handleHotkeyDown(event.key.keyCode, event.key.modifierFlags,
                                          event.key.isRepeat);
    }
    bool keyUp(const HotkeySourceEvent& event) override {
        return handlers_.handleHotkeyUp &&
               handlers_.handleHotkeyUp(event.key.keyCode, event.key.modifierFlags);
    }
    void modifiersChanged(const HotkeySourceEvent& event) override {
        if (handlers_.handleFlagsChanged) {
            handlers_.handleFlagsChanged(event.key.keyCode, event.key.modifierFlags);
        }
    }
    void otherKeyDown(const HotkeySourceEvent& event) override {
        if (handlers_.handleRegularKeyObserved) {
            handlers_.handleRegularKeyObserved(event.key.keyCode, event.key.modifierFlags);
        }
    }

private:
    // Never changed after construction, so the source's thread reads the handlers without a lock.
    const AppHotkeyEventTapCoordinator::EventHandlers handlers_;
};

// A started source and the listener it reports to; the source stops first.
class SourceInstallation final : public AppHotkeyEventTapCoordinator::Installation {
public:
    SourceInstallation(std::shared_ptr<HotkeySource> source,
                       AppHotkeyEventTapCoordinator::EventHandlers handlers)
        : listener_(std::move(handlers)), source_(std::move(source)) {}
    // The body of the destructor runs before the members go, so listener_ still exists while the
    // source stops and may report a last event.
    ~SourceInstallation() override { source_->stop(); }
    SourceInstallation(const SourceInstallation&) = delete;
    SourceInstallation& operator=(const SourceInstallation&) = delete;

    // Apart from the constructor because a start can fail, and the creator needs the answer.
    bool start(std::vector<GlobalHotkeyChord> chords) {
        return source_->start(std::move(chords), listener_);
    }

    bool isEnabled() const override { return source_->isHealthy(); }
    void reenable() override { source_->restore(); }
    void setChords(std::vector<GlobalHotkeyChord> chords) override {
        source_->setChords(std::move(chords));
    }
    void setSuspended(bool suspended) override { source_->setSuspended(suspended); }

private:
    GrabListener listener_;
    std::shared_ptr<HotkeySource> source_;
};

} // namespace

AppHotkeyEventTapCoordinator::CreateInstallation
AppHotkeyEventTapCoordinator::sourceInstallation(MakeHotkeySource makeSource) {
    return [makeSource = std::move(makeSource)](
               EventHandlers handlers,
               std::vector<GlobalHotkeyChord> chords) -> std::shared_ptr<Installation> {
        // The factory is asked at each installation, so a retry does not depend on what an earlier
        // failed source left behind.
        std::shared_ptr<HotkeySource> source = makeSource ? makeSource() : nullptr;
        if (!source) {
            return nullptr;
        }
        auto installation =
            std::make_shared<SourceInstallation>(std::move(source), std::move(handlers));
        // On failure the installation is dropped here and its destructor still calls stop, so a
        // source must accept stop after a start that failed.
        if (!installation->start(std::move(chords))) {
            return nullptr;
        }
        return installation;
    };
}

AppHotkeyEventTapCoordinator::AppHotkeyEventTapCoordinator(int maxInstallationRetries,
                                                           CreateInstallation createInstallation)
    : createInstallation_(std::move(createInstallation))
    , maxInstallationRetries_(maxInstallationRetries) {}

AppHotkeyEventTapCoordinator::~AppHotkeyEventTapCoordinator() {
    // Drops this object's reference; a caller that still holds the installation keeps the source
    // running until it lets go.
    tearDown();
}

bool AppHotkeyEventTapCoordinator::installTap(EventHandlers handlers,
                                              std::vector<GlobalHotkeyChord> chords) {
    // The new source starts while the earlier one is still running, and without the lock held. If
    // it cannot be had, the earlier installation stays in place. The retry count is not touched in
    // either case; counting and resetting are left to the caller.
    std::shared_ptr<Installation> installation =
        createInstallation_ ? createInstallation_(std::move(handlers), std::move(chords)) : nullptr;
    if (!installation) {
        return false;
    }
    std::shared_ptr<Installation> replaced;
    {
        const std::lock_guard guard(stateLock_);
        // The earlier installation moves into a variable declared outside the locked block, so
        // that its stop, which may take time, does not run under the lock.
        replaced = std::exchange(installation_, std::move(installation));
    }
    // An earlier source stops when its last reference goes, outside the lock.
    return true;
}

void AppHotkeyEventTapCoordinator::tearDown() {
    std::shared_ptr<Installation> installation;
    {
        const std::lock_guard guard(stateLock_);
        // With nothing installed this swaps null for null, so repeated calls do no harm.
        installation = std::exchange(installation_, nullptr);
    }
    // The source stops when the last reference goes, outside the lock.
    installation.reset();
}

std::shared_ptr<AppHotkeyEventTapCoordinator::Installation>
AppHotkeyEventTapCoordinator::currentInstallation() const {
    // The copy keeps the installation alive for the caller even if tearDown or installTap takes it
    // out meanwhile.
    const std::lock_guard guard(stateLock_);
    return installation_;
}

bool AppHotkeyEventTapCoordinator::hasInstallation() const {
    return currentInstallation() != nullptr;
}

std::optional<bool> AppHotkeyEventTapCoordinator::tapIsEnabled() const {
    const auto installation = currentInstallation();
    // No value tells a missing installation from one that has lost grabs, which gives false.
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

void AppHotkeyEventTapCoordinator::setChords(std::vector<GlobalHotkeyChord> chords) {
    // Chords given while nothing is installed are not kept; installTap takes its own list.
    if (const auto installation = currentInstallation()) {
        installation->setChords(std::move(chords));
    }
}

void AppHotkeyEventTapCoordinator::setSuspended(bool suspended) {
    // The suspended state is not remembered here, so an installation made later starts without it.
    if (const auto installation = currentInstallation()) {
        installation->setSuspended(suspended);
    }
}

} // namespace velmora
