#include "OpenMpWaitPolicy.h"

#include <unistd.h>

#include <cstdlib>

namespace velmora::OpenMpWaitPolicy {

bool isChosen() {
    return std::getenv("OMP_WAIT_POLICY") != nullptr || std::getenv("GOMP_SPINCOUNT") != nullptr;
}

void applyBeforeStart(char** argv) {
    if (isChosen() || argv == nullptr || argv[0] == nullptr) {
        return;
    }
    if (setenv("OMP_WAIT_POLICY", "passive", 1) != 0) {
        return;
    }
    execv("/proc/self/exe", argv);
    // Not started again: the variable stays set for child programs, and this
    // process decodes with the runtime's default waits.
}

} // namespace velmora::OpenMpWaitPolicy
