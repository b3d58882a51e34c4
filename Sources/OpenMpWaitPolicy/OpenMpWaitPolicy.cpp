// Chooses the OpenMP runtime's waiting policy as the program loads, when the
// environment names none: a Whisper thread that waits for the others at the
// end of a step spins briefly (some microseconds: on an idle machine the
// others mostly arrive within them) and then sleeps instead of spinning on
// a core that the program's own work or another program needs. The passive
// policy also means no spinning at all whenever the program has more
// threads than cores to run them on. Either variable set beforehand is the
// user's choice and is kept.
//
// The runtime reads the policy once, in its own initialiser, before main;
// the dynamic loader runs this initialiser before it (see CMakeLists.txt),
// once the C library's has run.

#include <cstdlib>

namespace {

// Spins of the runtime's wait loop before a waiting thread sleeps.
constexpr const char* briefSpinCount = "300";

[[gnu::constructor]] void chooseBrieflySpinningWaits() {
    if (std::getenv("OMP_WAIT_POLICY") == nullptr && std::getenv("GOMP_SPINCOUNT") == nullptr) {
        setenv("OMP_WAIT_POLICY", "passive", 0);
        setenv("GOMP_SPINCOUNT", briefSpinCount, 0);
    }
}

} // namespace
