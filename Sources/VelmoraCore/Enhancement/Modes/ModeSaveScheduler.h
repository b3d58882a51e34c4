#pragma once

#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>

namespace velmora {

class ModeManager;

// Writes edited modes back to the mode manager once the editing pauses. Each
// mode editor opens its own line of saves: a change scheduled on a line
// replaces the save still waiting on that line, and runs `updateMode` with
// that copy of the mode when the quiet period has passed without another
// change. Lines never cancel each other, and a waiting save outlives the
// editor that scheduled it, so closing the editor or the window still saves.
// A save whose mode was deleted meanwhile finds nothing to update. Main
// thread only.
class ModeSaveScheduler {
public:
    using Line = std::uint64_t;

    static constexpr ContinuousClock::Duration defaultQuietPeriod = std::chrono::milliseconds(400);

    ModeSaveScheduler(ModeManager& modeManager, ContinuousClock& clock,
                      ContinuousClock::Duration quietPeriod = defaultQuietPeriod);
    // Drops the saves still waiting.
    ~ModeSaveScheduler();
    ModeSaveScheduler(const ModeSaveScheduler&) = delete;
    ModeSaveScheduler& operator=(const ModeSaveScheduler&) = delete;

    // The scheduler of the shared mode manager on the machine's clock. Saves
    // still waiting when the application quits are made at once.
    static ModeSaveScheduler& shared();

    ModeManager& modeManager() const { return modeManager_; }
    ContinuousClock::Duration quietPeriod() const { return quietPeriod_; }

    // A new line, with no save waiting.
    Line openLine();
    // Saves `mode` one quiet period from now unless the line gets another
    // change first.
    void schedule(Line line, TranscriptionMode mode);
    bool hasPendingSave(Line line) const;
    std::size_t pendingSaveCount() const;
    // Makes every waiting save now, in the order the lines were opened.
    void flush();

private:
    struct PendingSave {
        TranscriptionMode mode;
        DelayedMainActorTask::Handle handle;
    };

    void save(Line line);

    ModeManager& modeManager_;
    ContinuousClock& clock_;
    const ContinuousClock::Duration quietPeriod_;
    Line nextLine_ = 1;
    std::map<Line, PendingSave> pending_;
};

} // namespace velmora
