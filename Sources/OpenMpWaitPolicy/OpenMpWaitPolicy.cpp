// Chooses the OpenMP runtime's waiting policy as the program loads: passive
// (a waiting Whisper thread sleeps instead of spinning on a core that the
// program's own work or another program needs) when the environment names
// none. Either variable set beforehand is the user's choice and is kept.
//
// The runtime reads the policy once, in its own initialiser, before main;
// the dynamic loader runs this initialiser before it (see CMakeLists.txt),
// once the C library's has run.

#include <cstdlib>

namespace {

[[gnu::constructor]] void chooseSleepingWaits() {
    if (std::getenv("OMP_WAIT_POLICY") == nullptr && std::getenv("GOMP_SPINCOUNT") == nullptr) {
        setenv("OMP_WAIT_POLICY", "passive", 0);
    }
}

} // namespace
