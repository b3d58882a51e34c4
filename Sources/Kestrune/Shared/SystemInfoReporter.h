#pragma once

#include <mutex>

namespace kestrune {

class AppLogger;

// Writes the host line once: the first logOnce() logs it, every later one
// (from any thread) does nothing. The process has one, shared(); tests make
// their own.
class SystemInfoReporter {
public:
    static SystemInfoReporter& shared();

    void logOnce(const AppLogger& logger);

private:
    std::mutex mutex_;
    bool didLog_ = false;
};

} // namespace kestrune
