/*
 * Reads one environment variable as a switch that is off when missing. The value is trimmed and
 * lower-cased before the lookup, so " On " enables it while "0" or "enabled" does not.
 */
#include "FastLocalCoreMLRuntimeSupport.h"

#include <QStringList>

namespace velmora::FastLocalCoreMLRuntimeSupport {

bool shouldShowExperimentalEngine(const QProcessEnvironment& environment) {
    const QString key = experimentalUIEnvironmentKey;
    if (!environment.contains(key)) {
        return false;
    }
    static const QStringList enabledValues{QStringLiteral("1"), QStringLiteral("true"),
                                           QStringLiteral("yes"), QStringLiteral("on")};
    return enabledValues.contains(environment.value(key).trimmed().toLower());
}

} // namespace velmora::FastLocalCoreMLRuntimeSupport
