/*
 * Delays mode updates so that a burst of edits leads to one write. Each line has at most one entry
 * in pending_, holding the newest copy of the mode and the handle of its timer; both the timer and
 * flush() finish through save().
 */
#include "ModeSaveScheduler.h"

#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"

#include <QCoreApplication>

#include <utility>

namespace velmora {

ModeSaveScheduler::ModeSaveScheduler(ModeManager& modeManager, ContinuousClock& clock,
                                     ContinuousClock::Duration quietPeriod)
    : modeManager_(modeManager), clock_(clock), quietPeriod_(quietPeriod) {}

ModeSaveScheduler::~ModeSaveScheduler() = default;

ModeSaveScheduler& ModeSaveScheduler::shared() {
    return RootInstance<ModeSaveScheduler>::installed("ModeSaveScheduler");
}

// Numbers only grow and the map is sorted by them, which gives flush() its opening order.
ModeSaveScheduler::Line ModeSaveScheduler::openLine() {
    return nextLine_++;
}

void ModeSaveScheduler::schedule(Line line, TranscriptionMode mode) {
    PendingSave& pending = pending_[line];
    pending.mode = std::move(mode);
    // Replacing the handle drops the save that was waiting on this line.
    pending.handle =
        DelayedMainActorTask::schedule(clock_, quietPeriod_, [this, line] { save(line); });
}

bool ModeSaveScheduler::hasPendingSave(Line line) const {
    return pending_.contains(line);
}

std::size_t ModeSaveScheduler::pendingSaveCount() const {
    return pending_.size();
}

void ModeSaveScheduler::flush() {
    // The first entry is looked up afresh each round, because save() erases it and the update may
    // add others.
    while (!pending_.empty()) {
        save(pending_.begin()->first);
    }
}

void ModeSaveScheduler::save(Line line) {
    const auto found = pending_.find(line);
    if (found == pending_.end()) {
        return;
    }
    // The mode is moved out first because erasing the entry destroys it.
    TranscriptionMode mode = std::move(found->second.mode);
    // Erasing first: the update below may schedule again on this line.
    pending_.erase(found);
    modeManager_.updateMode(std::move(mode));
}

} // namespace velmora
