#include "SystemInfoReporter.h"

#include "Logging/AppLogger.h"
#include "SystemInfo.h"

namespace kestrune {

SystemInfoReporter& SystemInfoReporter::shared() {
    static SystemInfoReporter instance;
    return instance;
}

void SystemInfoReporter::logOnce(const AppLogger& logger) {
    {
        const std::lock_guard lock(mutex_);
        if (didLog_) {
            return;
        }
        didLog_ = true;
    }
    logger.info("Host environment: " + SystemInfo::summary());
}

} // namespace kestrune
