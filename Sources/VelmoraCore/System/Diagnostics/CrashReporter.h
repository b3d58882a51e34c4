#pragma once

#include <QLatin1StringView>
#include <QMap>
#include <QString>

#include <exception>

namespace velmora {

// The hook for crash and error reporting. No reporting destination is
// configured, so it never becomes active: starting it writes one log line,
// and breadcrumbs and captured errors are dropped.
class CrashReporter {
public:
    // The reporting destination; empty.
    static constexpr QLatin1StringView dsn{""};

    static CrashReporter& shared();

    CrashReporter() = default;
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    bool isInitialized() const { return isInitialized_; }

    void initialize();
    void addBreadcrumb(const QString& category, const QString& message);
    void captureError(const std::exception& error, const QMap<QString, QString>& context);

private:
    bool isInitialized_ = false;
};

} // namespace velmora
