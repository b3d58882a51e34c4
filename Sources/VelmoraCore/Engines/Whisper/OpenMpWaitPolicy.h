#pragma once

namespace velmora::OpenMpWaitPolicy {

// Makes the threads of the OpenMP runtime that Whisper decodes with sleep
// while they wait, instead of spinning on a core: a spinning helper thread
// takes the core from the program's own work and from every other program,
// and on a busy machine a decode then waits seconds for its threads.
//
// The runtime reads its waiting policy once, when it is loaded, before main
// runs: so when neither OMP_WAIT_POLICY nor GOMP_SPINCOUNT is set, this sets
// OMP_WAIT_POLICY=passive and starts the program again in this process,
// with the same arguments. Either variable set beforehand is the user's
// choice and is kept. Call first in main, before any thread or window
// exists; returns when nothing needs to change (or the program could not be
// started again, which leaves the runtime's own default).
void applyBeforeStart(char** argv);

// True when the environment already names a waiting policy.
bool isChosen();

} // namespace velmora::OpenMpWaitPolicy
