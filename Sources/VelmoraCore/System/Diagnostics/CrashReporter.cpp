#include "CrashReporter.h"

#include "VelmoraCore/Support/Composition/RootInstance.h"

#include <QLoggingCategory>

namespace velmora {

namespace {
Q_LOGGING_CATEGORY(crashReporterLog, "com.dantrel.CrashReporter")
} // namespace

CrashReporter& CrashReporter::shared() {
    return RootInstance<CrashReporter>::installed("CrashReporter");
}

void CrashReporter::initialize() {
    // Without a destination there is nothing to start.
    qCInfo(crashReporterLog) << "CrashReporter: DSN not configured, skipping initialization";
}

void CrashReporter::addBreadcrumb(const QString& /*category*/, const QString& /*message*/) {
    // Dropped: the reporter never becomes active.
}

void CrashReporter::captureError(const std::exception& /*error*/,
                                 const QMap<QString, QString>& /*context*/) {
    // Dropped: the reporter never becomes active.
}

} // namespace velmora
