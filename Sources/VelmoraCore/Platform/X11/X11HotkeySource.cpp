/*
 * Runs an X connection on its own thread, which turns key events into listener calls and, in grab
 * mode, swallows or replays a grabbed press as the listener answers. open() sets up extensions,
 * event selection and grabs before the thread starts; from then on only that thread uses the
 * connection, until the destructor has joined it. Other threads leave a change under commandLock_,
 * write to the eventfd and wait for it to be applied. Raw events keep the record of keys that are
 * down, which the core event handlers read and, during a grab, update.
 */
#include "X11HotkeySource.h"

#include "VelmoraCore/Contracts/Hotkeys/KeyCodes.h"
#include "VelmoraCore/Contracts/Hotkeys/ModifierKeyBits.h"
#include "VelmoraCore/Support/Process/FileDescriptor.h"
#include "X11Display.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace velmora {
namespace {

constexpr quint64 capsLockFlag = 0x10000;

struct KeyGrab {
    int keycode = 0;
    unsigned int modifiers = 0;

    bool operator==(const KeyGrab&) const = default;
};

bool contains(const std::vector<KeyGrab>& grabs, const KeyGrab& grab) {
    return std::find(grabs.begin(), grabs.end(), grab) != grabs.end();
}

std::vector<KeyGrab> missingFrom(const std::vector<KeyGrab>& held,
                                 const std::vector<KeyGrab>& wanted) {
    std::vector<KeyGrab> missing;
    for (const KeyGrab& grab : wanted) {
        if (!contains(held, grab)) {
            missing.push_back(grab);
        }
    }
    return missing;
}

} // namespace

class X11HotkeySource::Impl {
public:
    Impl(Mode mode, Listener& listener, std::vector<GlobalHotkeyChord> chords,
         const QString& displayName)
        : mode_(mode), listener_(listener), chords_(std::move(chords)), connection_(displayName) {}

    // Also runs after a failed open(), when there may be grabs but no thread. stopping_ is set
    // before the wake, so the thread finds it when poll returns; the grabs are let go after the
    // join, when nothing else uses the connection.
    ~Impl() {
        if (thread_.joinable()) {
            stopping_.store(true);
            wake();
            thread_.join();
        }
        if (connection_.isOpen()) {
            ungrabAll();
        }
    }

    bool open() {
        if (!connection_.isOpen()) {
            return false;
        }
        display_ = connection_.get();
        root_ = DefaultRootWindow(display_);
        int event = 0;
        int error = 0;
        if (XQueryExtension(display_, "XInputExtension", &xinputOpcode_, &event, &error) == False) {
            return false;
        }
        // From version 2.1 raw events also arrive while another client holds a grab; a client that
        // announces 2.0 misses them for that time.
        int major = 2;
        int minor = 1;
        if (XIQueryVersion(display_, &major, &minor) != Success) {
            return false;
        }
        int xkbOpcode = 0;
        int xkbMajor = XkbMajorVersion;
        int xkbMinor = XkbMinorVersion;
        if (XkbQueryExtension(display_, &xkbOpcode, &xkbEventBase_, &error, &xkbMajor, &xkbMinor) !=
            False) {
            XkbSelectEvents(display_, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                            XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
            // A held key then repeats as presses without releases in between. With the release and
            // press pairs X sends otherwise, keysDown_ would lose the key each time and a repeat
            // would pass for a new press.
            XkbSetDetectableAutoRepeat(display_, True, nullptr);
        } else {
            xkbEventBase_ = -1;
        }
        selectRawEvents();
        if (mode_ == Mode::grab && !grabAll(true)) {
            return false;
        }
        wakeFd_ = FileDescriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!wakeFd_.isOpen()) {
            return false;
        }
        healthy_.store(true);
        thread_ = std::thread([this] { run(); });
        return true;
    }

    void setChords(std::vector<GlobalHotkeyChord> chords) {
        request([&] { pendingChords_ = std::move(chords); });
    }

    void setSuspended(bool suspended) {
        request([&] { pendingSuspended_ = suspended; });
    }

    void requestRegrab() {
        request([&] { regrabRequested_ = true; });
    }

    bool isHealthy() const { return healthy_.load() && !stopped_.load(); }

private:
    // Hands a change to the thread and waits (briefly) until it is applied,
    // so the grabs are in place when the caller goes on. The thread never
    // waits for anyone, so this cannot deadlock.
    template <typename Change>
    void request(Change change) {
        // The number is taken under the same lock as the change, so whoever reads the number has
        // the change too. The lock is dropped for the wake, since the thread needs it to pick the
        // change up.
        std::unique_lock guard(commandLock_);
        change();
        const std::uint64_t generation = ++requestedGeneration_;
        guard.unlock();
        wake();
        guard.lock();
        // One pass can serve several callers: with requests 5 and 6 pending, the thread applies
        // both and sets 6, which releases both waits. stopped_ ends the wait when the thread has
        // left its loop, and after two seconds the caller goes on regardless.
        commandApplied_.wait_for(guard, std::chrono::seconds(2), [&] {
            return appliedGeneration_ >= generation || stopped_.load();
        });
    }

    void wake() {
        if (wakeFd_.isOpen()) {
            const std::uint64_t one = 1;
            // The eventfd adds the numbers up, so several wakes before the thread reads become
            // one. A write that fails because the counter is full loses nothing: the descriptor is
            // readable then anyway.
            [[maybe_unused]] const auto written = write(wakeFd_.get(), &one, sizeof one);
        }
    }

    void selectRawEvents() {
        std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> mask{};
        XISetMask(mask.data(), XI_RawKeyPress);
        XISetMask(mask.data(), XI_RawKeyRelease);
        XIEventMask eventMask{XIAllMasterDevices, static_cast<int>(mask.size()), mask.data()};
        XISelectEvents(display_, root_, &eventMask, 1);
        XFlush(display_);
    }

    // The modifier bit Num Lock sits on, which differs between keyboard set-ups; 0 when no key
    // carries it. The map has eight rows of max_keypermod keycodes: with 4 per row, a Num Lock at
    // index 16 is in row 4, giving 1 << 4 = 0x10.
    unsigned int numLockMask() const {
        const KeyCode numLock = XKeysymToKeycode(display_, XK_Num_Lock);
        XModifierKeymap* map = XGetModifierMapping(display_);
        unsigned int mask = 0;
        if (map != nullptr && numLock != 0) {
            for (int modifier = 0; modifier < 8; ++modifier) {
                for (int key = 0; key < map->max_keypermod; ++key) {
                    if (map->modifiermap[modifier * map->max_keypermod + key] == numLock) {
                        mask = 1U << modifier;
                    }
                }
            }
        }
        if (map != nullptr) {
            XFreeModifiermap(map);
        }
        return mask;
    }

    // The grabs of each chord: with and without Caps Lock and Num Lock.
    std::vector<std::vector<KeyGrab>> grabsFor(const std::vector<GlobalHotkeyChord>& chords) const {
        const unsigned int numLock = numLockMask();
        // A grab matches the modifier state exactly, so a lock that is on would otherwise hide the
        // chord. For a mask of 0x4 (Control) and Num Lock at 0x10 the masks are 0x4, 0x6, 0x14 and
        // 0x16; without a Num Lock key only 0x4 and 0x6 remain, as seen drops the repeats.
        const std::array<unsigned int, 4> lockVariants{0, LockMask, numLock, LockMask | numLock};
        std::vector<std::vector<KeyGrab>> groups;
        for (const GlobalHotkeyChord& chord : chords) {
            const std::optional<quint32> keysym = KeyCodes::x11Keysym(chord.keyCode);
            if (!keysym) {
                continue;
            }
            const KeyCode keycode = XKeysymToKeycode(display_, *keysym);
            if (keycode == 0) {
                continue;
            }
            // AnyModifier covers every modifier state, locks included, in one grab.
            if (chord.anyModifiers) {
                groups.push_back({{keycode, AnyModifier}});
                continue;
            }
            const unsigned int modifiers =
                KeyCodes::x11ModifierMask(static_cast<qint64>(chord.modifiers));
            std::vector<KeyGrab> group;
            std::set<unsigned int> seen;
            for (const unsigned int variant : lockVariants) {
                if (seen.insert(modifiers | variant).second) {
                    group.push_back({keycode, modifiers | variant});
                }
            }
            groups.push_back(std::move(group));
        }
        return groups;
    }

    // Grabs the keys; whether the server granted every one. A refused
    // group is let go again.
    bool grab(const std::vector<KeyGrab>& grabs) {
        // Clears errors left by earlier requests, which would otherwise be taken for a refusal of
        // these grabs.
        connection_.takeError();
        for (const KeyGrab& grab : grabs) {
            // XGrabKey gives no verdict itself: a combination held by another client comes back
            // later as an error. The synchronous keyboard mode freezes the keyboard at the grabbed
            // press until allow() is called, while the pointer runs on.
            XGrabKey(display_, grab.keycode, grab.modifiers, root_, False, GrabModeAsync,
                     GrabModeSync);
        }
        if (!connection_.takeError()) {
            grabs_.insert(grabs_.end(), grabs.begin(), grabs.end());
            return true;
        }
        // The server may have granted some of the batch before refusing one, and grabs_ does not
        // list them, so all are released here.
        for (const KeyGrab& grab : grabs) {
            XUngrabKey(display_, grab.keycode, grab.modifiers, root_);
        }
        XSync(display_, False);
        connection_.takeError();
        return false;
    }

    // Holds exactly the grabs of the chords (none while suspended); whether
    // all are held. Grabs that stay are never let go in between, so a key
    // pressed meanwhile cannot slip past. When another client holds a
    // chord: with allOrNothing nothing is kept, else every other chord is.
    bool grabAll(bool allOrNothing = false) {
        if (suspended_) {
            ungrabAll();
            return true;
        }
        const std::vector<std::vector<KeyGrab>> groups = grabsFor(chords_);
        std::vector<KeyGrab> wanted;
        for (const auto& group : groups) {
            wanted.insert(wanted.end(), group.begin(), group.end());
        }
        std::vector<KeyGrab> kept;
        // With A and B held and B and C wanted, A is released, B is left untouched and C is
        // requested below.
        for (const KeyGrab& grab : grabs_) {
            if (contains(wanted, grab)) {
                kept.push_back(grab);
            } else {
                XUngrabKey(display_, grab.keycode, grab.modifiers, root_);
            }
        }
        grabs_ = std::move(kept);
        if (grab(missingFrom(grabs_, wanted))) {
            return true;
        }
        if (allOrNothing) {
            ungrabAll();
            return false;
        }
        // One group at a time, so a refusal costs only its own chord, with all its lock variants.
        // What is missing is worked out anew for each group, because an earlier one may have taken
        // a combination they share.
        for (const auto& group : groups) {
            grab(missingFrom(grabs_, group));
        }
        return false;
    }

    void ungrabAll() {
        for (const KeyGrab& grab : grabs_) {
            XUngrabKey(display_, grab.keycode, grab.modifiers, root_);
        }
        grabs_.clear();
        XSync(display_, False);
        connection_.takeError();
    }

    // Takes everything pending in one locked step and applies it with the lock free, so callers
    // are not held up by X round trips. Of several chord lists left in between only the last is
    // applied. A change that arrives later has a higher generation and its own wake, so it is not
    // reported as done too early.
    void applyCommands() {
        std::optional<std::vector<GlobalHotkeyChord>> chords;
        std::optional<bool> suspended;
        bool regrab = false;
        std::uint64_t generation = 0;
        {
            const std::lock_guard guard(commandLock_);
            chords = std::exchange(pendingChords_, std::nullopt);
            suspended = std::exchange(pendingSuspended_, std::nullopt);
            regrab = std::exchange(regrabRequested_, false);
            generation = requestedGeneration_;
        }
        applyChanges(std::move(chords), suspended, regrab);
        {
            const std::lock_guard guard(commandLock_);
            appliedGeneration_ = generation;
        }
        commandApplied_.notify_all();
    }

    void applyChanges(std::optional<std::vector<GlobalHotkeyChord>> chords,
                      std::optional<bool> suspended, bool regrab) {
        if (mode_ != Mode::grab) {
            return;
        }
        // A chord list equal to the present one costs no X traffic. New chords that arrive while
        // suspended are stored, and grabAll() takes them on resumption.
        bool changed = regrab;
        if (chords && *chords != chords_) {
            chords_ = std::move(*chords);
            changed = true;
        }
        if (suspended && *suspended != suspended_) {
            suspended_ = *suspended;
            changed = true;
        }
        if (changed) {
            healthy_.store(grabAll());
        }
    }

    void run() {
        const int xfd = ConnectionNumber(display_);
        while (!stopping_.load()) {
            // Emptied before each poll: Xlib may already have read events from the socket while
            // waiting for a reply, for instance in grabAll(), and poll would then sleep although
            // they are waiting.
            while (XPending(display_) > 0) {
                XEvent event{};
                XNextEvent(display_, &event);
                dispatch(event);
            }
            std::array<pollfd, 2> fds{pollfd{xfd, POLLIN, 0}, pollfd{wakeFd_.get(), POLLIN, 0}};
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
                break;
            }
            if ((fds[0].revents & (POLLERR | POLLHUP)) != 0) {
                break;
            }
            if ((fds[1].revents & POLLIN) != 0) {
                std::uint64_t count = 0;
                [[maybe_unused]] const auto read = ::read(wakeFd_.get(), &count, sizeof count);
                applyCommands();
            }
        }
        {
            // Set under the lock so that a caller in request() cannot test the flag, miss the
            // notification and then sleep on.
            const std::lock_guard guard(commandLock_);
            stopped_.store(true);
        }
        commandApplied_.notify_all();
    }

    HotkeySourceEvent sourceEvent(quint16 keyCode, quint64 flags, bool isRepeat) const {
        return sourceEvent(keyCode, flags, isRepeat, rawTime_);
    }

    static HotkeySourceEvent sourceEvent(quint16 keyCode, quint64 flags, bool isRepeat, Time time) {
        return {{keyCode, flags, isRepeat}, std::chrono::milliseconds(time)};
    }

    // Looks at the first layout group and the unshifted level, so a key has the same code whether
    // or not Shift is down. Empty for a key without a stored code, which is tracked as down but
    // not reported.
    std::optional<quint16> knownKeyCode(int keycode) const {
        const KeySym keysym = XkbKeycodeToKeysym(display_, static_cast<KeyCode>(keycode), 0, 0);
        const std::optional<qint64> stored = KeyCodes::keyCode(static_cast<quint32>(keysym));
        if (!stored) {
            return std::nullopt;
        }
        return static_cast<quint16>(*stored);
    }

    static bool isModifierKey(quint16 keyCode) { return ModifierKeyBits::isModifierKey(keyCode); }

    // The stored flags of the modifier keys down now, device-side bits
    // included.
    quint64 currentFlags() const {
        quint64 flags = capsLockOn_ ? capsLockFlag : 0;
        for (const quint16 keyCode : modifiersDown_) {
            if (const std::optional<ModifierKeyBits> bits = ModifierKeyBits::of(keyCode)) {
                flags |= static_cast<quint64>(bits->requiredModifier) |
                         static_cast<quint64>(bits->deviceModifier);
            }
        }
        return flags;
    }

    // Flags of a core event: its modifier state, with the device-side bits
    // known from the raw events.
    quint64 coreFlags(unsigned int state) const {
        // The server's state tells which modifiers were held at the event, but not on which side;
        // only the side bits are added from modifiersDown_.
        quint64 flags = static_cast<quint64>(KeyCodes::storedModifierMask(state));
        if ((state & LockMask) != 0) {
            flags |= capsLockFlag;
        }
        for (const quint16 keyCode : modifiersDown_) {
            if (const std::optional<ModifierKeyBits> bits = ModifierKeyBits::of(keyCode)) {
                flags |= static_cast<quint64>(bits->deviceModifier);
            }
        }
        return flags;
    }

    void dispatch(XEvent& event) {
        if (event.type == GenericEvent && event.xcookie.extension == xinputOpcode_) {
            if (XGetEventData(display_, &event.xcookie) != False) {
                const auto& raw = *static_cast<const XIRawEvent*>(event.xcookie.data);
                rawTime_ = raw.time;
                handleRaw(event.xcookie.evtype, raw);
                XFreeEventData(display_, &event.xcookie);
            }
            return;
        }
        if (event.type == KeyPress) {
            handleCorePress(event.xkey);
        } else if (event.type == KeyRelease) {
            handleCoreRelease(event.xkey);
        } else if (event.type == MappingNotify) {
            // Xlib keeps its own copy of the key map; it is refreshed first, since the grabs are
            // worked out from it.
            XRefreshKeyboardMapping(&event.xmapping);
            keyboardMappingChanged();
        } else if (xkbEventBase_ >= 0 && event.type == xkbEventBase_ + XkbEventCode) {
            keyboardMappingChanged();
        }
    }

    // The chords may now sit on other keycodes, so the grabs are matched to the new map. While
    // suspended there is nothing to do: resuming works them out from the map of that time.
    void keyboardMappingChanged() {
        if (mode_ == Mode::grab && !suspended_) {
            healthy_.store(grabAll());
        }
    }

    // Keeps track of the keys that are down. A press of a key already down
    // is a repeat; modifier changes are reported. Answers whether it was a
    // repeat.
    bool notePress(int keycode, std::optional<quint16> keyCode, bool repeatFlag) {
        // insert() fails for a key already down, which marks a repeat even without the server's
        // flag.
        const bool isRepeat = !keysDown_.insert(keycode).second || repeatFlag;
        rawRepeat_[keycode] = isRepeat;
        if (keyCode && isModifierKey(*keyCode) && !isRepeat) {
            // Caps Lock is a switch, not a held key: a new press flips it and its release changes
            // nothing.
            if (*keyCode == ModifierKeyBits::capsLockKeyCode) {
                capsLockOn_ = !capsLockOn_;
            } else {
                modifiersDown_.insert(*keyCode);
            }
            listener_.modifiersChanged(sourceEvent(*keyCode, currentFlags(), false));
        }
        return isRepeat;
    }

    // A modifier is reported only if it was still in modifiersDown_, so a release seen twice, or
    // without its press, is not told to the listener.
    void noteRelease(int keycode, std::optional<quint16> keyCode) {
        keysDown_.erase(keycode);
        rawRepeat_[keycode] = false;
        if (keyCode && isModifierKey(*keyCode) && *keyCode != ModifierKeyBits::capsLockKeyCode &&
            modifiersDown_.erase(*keyCode) > 0) {
            listener_.modifiersChanged(sourceEvent(*keyCode, currentFlags(), false));
        }
    }

    // The server sends raw events to every client but the one holding an
    // active grab: while a swallowed chord is held, the core events that
    // come here are the only record of the keyboard.
    void handleRaw(int type, const XIRawEvent& raw) {
        const int keycode = raw.detail;
        const std::optional<quint16> keyCode = knownKeyCode(keycode);
        if (type == XI_RawKeyPress) {
            const bool isRepeat = notePress(keycode, keyCode, (raw.flags & XIKeyRepeat) != 0);
            if (!keyCode || isModifierKey(*keyCode)) {
                return;
            }
            // Observe mode reports repeats too. In grab mode a raw press cannot be swallowed, so
            // only a first press goes out, as otherKeyDown(); keyDown() is left to
            // handleCorePress(), where the answer counts.
            if (mode_ == Mode::observe) {
                listener_.keyDown(sourceEvent(*keyCode, currentFlags(), isRepeat));
            } else if (!isRepeat) {
                listener_.otherKeyDown(sourceEvent(*keyCode, currentFlags(), false));
            }
            return;
        }
        noteRelease(keycode, keyCode);
        if (!keyCode || isModifierKey(*keyCode)) {
            return;
        }
        if (mode_ == Mode::observe) {
            listener_.keyUp(sourceEvent(*keyCode, currentFlags(), false));
            return;
        }
        // A swallowed key whose release escaped the grab (a declined press
        // ended it): its release still counts.
        if (swallowedDown_.erase(keycode) > 0) {
            listener_.keyUp(sourceEvent(*keyCode, currentFlags(), false));
        }
    }

    // The keyboard stays frozen until the server has this request, hence the flush. The time is
    // that of the event being answered, as the server ignores a request older than the last grab.
    void allow(int mode, Time time) {
        XAllowEvents(display_, mode, time);
        XFlush(display_);
    }

    // Runs with the keyboard frozen, so each path must end in allow(), or no key would reach any
    // window. SyncKeyboard delivers one more key event and freezes again; ReplayKeyboard ends the
    // grab and hands the press to the focused window, which also happens to a key without a stored
    // code.
    void handleCorePress(const XKeyEvent& key) {
        const int keycode = static_cast<int>(key.keycode);
        const std::optional<quint16> keyCode = knownKeyCode(keycode);
        // The press that activates a grab was seen raw; later ones were not.
        const bool isRepeat =
            grabActive_ ? notePress(keycode, keyCode, false) : rawRepeat_[keycode];
        if (keyCode && isModifierKey(*keyCode)) {
            // A modifier pressed while a swallowed chord is held.
            allow(SyncKeyboard, key.time);
            return;
        }
        if (keyCode &&
            listener_.keyDown(sourceEvent(*keyCode, coreFlags(key.state), isRepeat, key.time))) {
            grabActive_ = true;
            swallowedDown_.insert(keycode);
            allow(SyncKeyboard, key.time);
            return;
        }
        grabActive_ = false;
        allow(ReplayKeyboard, key.time);
    }

    // Releases come here only while a swallowed chord is held.
    void handleCoreRelease(const XKeyEvent& key) {
        const int keycode = static_cast<int>(key.keycode);
        const std::optional<quint16> keyCode = knownKeyCode(keycode);
        noteRelease(keycode, keyCode);
        if (keyCode && !isModifierKey(*keyCode)) {
            listener_.keyUp(sourceEvent(*keyCode, coreFlags(key.state), false, key.time));
        }
        // With keycodes 38 and 40 swallowed, the release of 38 leaves 40 in the set and events
        // keep coming one at a time; the release of 40 empties it. Releasing a key that was not
        // swallowed, such as a modifier, leaves the set as it is.
        swallowedDown_.erase(keycode);
        if (swallowedDown_.empty()) {
            // The last swallowed key is up: the grab ends with it.
            grabActive_ = false;
            allow(AsyncKeyboard, key.time);
        } else {
            allow(SyncKeyboard, key.time);
        }
    }

    const Mode mode_;
    Listener& listener_;
    // The server time of the raw event being handled.
    Time rawTime_ = 0;
    std::vector<GlobalHotkeyChord> chords_;
    X11Display connection_;
    Display* display_ = nullptr;
    Window root_ = 0;
    int xinputOpcode_ = 0;
    int xkbEventBase_ = -1;
    FileDescriptor wakeFd_;
    std::thread thread_;
    // stopping_ asks the thread to leave, stopped_ tells that it has left, for whatever reason,
    // and healthy_ holds the result of the latest grabAll().
    std::atomic<bool> stopping_{false};
    std::atomic<bool> stopped_{false};
    std::atomic<bool> healthy_{false};

    // Guards the pending changes and both generation counters.
    std::mutex commandLock_;
    std::optional<std::vector<GlobalHotkeyChord>> pendingChords_;
    std::optional<bool> pendingSuspended_;
    bool regrabRequested_ = false;
    std::uint64_t requestedGeneration_ = 0;
    std::uint64_t appliedGeneration_ = 0;
    std::condition_variable commandApplied_;

    // The hotkey thread's own.
    bool suspended_ = false;
    std::vector<KeyGrab> grabs_;
    std::set<int> keysDown_;
    // Whether the latest press of a keycode was a repeat; handleCorePress() reads it for the press
    // that activates a grab.
    std::map<int, bool> rawRepeat_;
    std::set<quint16> modifiersDown_;
    bool capsLockOn_ = false;
    bool grabActive_ = false;
    std::set<int> swallowedDown_;
};

MakeHotkeySource X11HotkeySource::maker(Mode mode, QString displayName) {
    return [mode, displayName = std::move(displayName)]() -> std::shared_ptr<HotkeySource> {
        return std::make_shared<X11HotkeySource>(mode, displayName);
    };
}

X11HotkeySource::X11HotkeySource(Mode mode, QString displayName)
    : mode_(mode), displayName_(std::move(displayName)) {}

X11HotkeySource::~X11HotkeySource() = default;

HotkeySourceCapabilities X11HotkeySource::capabilities() const {
    return {
        .canSwallowKey = mode_ == Mode::grab, .seesModifierAlone = true, .reportsRelease = true};
}

bool X11HotkeySource::start(std::vector<GlobalHotkeyChord> chords, Listener& listener) {
    if (impl_) {
        return false;
    }
    // Stored in impl_ only once open() has succeeded; a failed attempt is destroyed here and lets
    // go of what it grabbed.
    auto impl = std::make_unique<Impl>(mode_, listener, std::move(chords), displayName_);
    if (!impl->open()) {
        return false;
    }
    impl_ = std::move(impl);
    return true;
}

// Joins the hotkey thread, so no listener call can follow once this returns. It must not be called
// from a listener callback, where the thread would wait for itself.
void X11HotkeySource::stop() {
    impl_.reset();
}

void X11HotkeySource::setChords(std::vector<GlobalHotkeyChord> chords) {
    if (impl_) {
        impl_->setChords(std::move(chords));
    }
}

void X11HotkeySource::setSuspended(bool suspended) {
    if (impl_) {
        impl_->setSuspended(suspended);
    }
}

void X11HotkeySource::restore() {
    if (impl_) {
        impl_->requestRegrab();
    }
}

bool X11HotkeySource::isHealthy() const {
    return impl_ && impl_->isHealthy();
}

} // namespace velmora
