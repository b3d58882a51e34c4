#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace velmora {

// The process's last words: what must still be done when the process ends
// on a road that runs neither the event loop nor the destructors, as when
// the display dies under it (the take's file gets its header). A part that
// holds something worth saving adds a hook for as long as it holds it; the
// road that ends the process runs the rescue once, then exits.
//
// Any thread may add, drop and run. The first run() calls every hook still
// registered, in the order added, each at most once; a hook that throws is
// passed over. A run() from another thread meanwhile waits until the hooks
// are done, so a second road's exit never cuts them short; a run() from
// inside a hook (an exit handler reached from one) and every later run()
// return at once. Dropping a registration waits for its hook when it is
// running, so a hook never outlives what it saves. Not for signal handlers:
// the program turns its termination signals into events first.
//
// The composition root builds the one rescue of the program and hands it to
// the parts with something to save; the exit roads reach it from there.
class ProcessExitRescue {
public:
    // What ended the process, as far as the road out knows.
    enum class Ending {
        // The display the windows were on went away.
        displayClosed,
        // Anything else.
        other,
    };
    using Hook = std::function<void(Ending)>;

    // Keeps a hook registered while it lives. Empty when default-made.
    class Registration {
    public:
        Registration() = default;
        ~Registration() { reset(); }
        Registration(Registration&& other) noexcept;
        Registration& operator=(Registration&& other) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

        // Drops the hook now.
        void reset();

    private:
        friend class ProcessExitRescue;
        Registration(ProcessExitRescue& rescue, std::uint64_t id) : rescue_(&rescue), id_(id) {}

        ProcessExitRescue* rescue_ = nullptr;
        std::uint64_t id_ = 0;
    };

    ProcessExitRescue() = default;
    // Every registration is gone by then.
    ~ProcessExitRescue() = default;
    ProcessExitRescue(const ProcessExitRescue&) = delete;
    ProcessExitRescue& operator=(const ProcessExitRescue&) = delete;

    // Registers hook until the registration goes.
    [[nodiscard]] Registration add(Hook hook);
    // The same, for a hook to which the ending makes no difference.
    [[nodiscard]] Registration add(std::function<void()> hook);
    // Runs the hooks once, telling each how the process ends; see above.
    void run(Ending ending = Ending::other) noexcept;
    // Calls the hooks now, for a road that learns early how the process will
    // end while the usual quit still runs (the compositor went away): the
    // run() that follows calls them again, so a hook must bear being called
    // twice. Does nothing once run() has run, or from inside a hook.
    void announce(Ending ending) noexcept;
    bool hasRun() const;

private:
    void remove(std::uint64_t id);
    // Under the lock.
    void callHooks(Ending ending) noexcept;

    // Recursive: a hook's own exit may come back to run() on its thread.
    mutable std::recursive_mutex mutex_;
    std::map<std::uint64_t, Hook> hooks_;
    std::uint64_t nextId_ = 1;
    bool ran_ = false;
    // The hook being called (0: none) and whether its registration went
    // meanwhile.
    std::uint64_t runningId_ = 0;
    bool runningDropped_ = false;
};

} // namespace velmora
