#pragma once

#include <QString>
#include <QtGlobal>

#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>

namespace dantrel::test {

// How much longer than on an idle machine the tests' waits may take: the
// machine's load per core this process may run on (over the last minute),
// never below 1, times DANTREL_TEST_TIME_FACTOR when set (for a machine known
// to be slow, such as one under a sanitizer).
inline double loadFactor() {
    double load = 0.0;
    cpu_set_t cores;
    const int coreCount = sched_getaffinity(0, sizeof(cores), &cores) == 0 ? CPU_COUNT(&cores) : 1;
    const double perCore = getloadavg(&load, 1) == 1 ? load / std::max(coreCount, 1) : 1.0;
    bool given = false;
    const double chosen = qEnvironmentVariable("DANTREL_TEST_TIME_FACTOR").toDouble(&given);
    return std::max(1.0, perCore) * (given && chosen > 0.0 ? chosen : 1.0);
}

// A test's time limit on this machine now: the limit for an idle machine,
// stretched by loadFactor(). Only for limits a test waits up to; a wait ends
// as soon as its state is there, so a busy machine only makes a failing test
// slower to fail.
template <typename Rep, typename Period>
std::chrono::milliseconds loadScaled(std::chrono::duration<Rep, Period> limit) {
    const auto idle = std::chrono::duration_cast<std::chrono::duration<double, std::milli>>(limit);
    return std::chrono::milliseconds(static_cast<long long>(idle.count() * loadFactor()));
}

// The same for Qt's waits, which take milliseconds as an int.
inline int loadScaledMilliseconds(int limit) {
    return static_cast<int>(
        std::min<long long>(loadScaled(std::chrono::milliseconds(limit)).count(), 0x7fffffff));
}

} // namespace dantrel::test
