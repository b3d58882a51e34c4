/*
 * Turns calls such as trackRecordingCompleted into named events with coarse properties and passes
 * them to a capture function. Every track method ends in send, which checks the opt-in and the
 * initialized flag, filters the properties and then hands them over. initialize can raise that
 * flag and nothing here lowers it, so a withdrawn opt-in takes effect through the check in send.
 */
#include "AnalyticsManager.h"

#include "VelmoraCore/AppProfile/DantrelEnvironment.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"
#include "VelmoraCore/System/Diagnostics/AnalyticsCaptureClient.h"

#include <QLoggingCategory>
#include <QStringList>

#include <stdexcept>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(analyticsLog, "com.dantrel.Analytics")

const QString backendKey = QStringLiteral("backend");
// These keys serve both the track methods and the allow-list. A new key must also be added to
// allowedPropertyKeys, or sanitizedProperties silently drops it before sending.
const QString durationBucketKey = QStringLiteral("duration_bucket");
const QString wordCountBucketKey = QStringLiteral("word_count_bucket");
const QString isBuiltInKey = QStringLiteral("is_built_in");
const QString minutesBucketKey = QStringLiteral("minutes_bucket");

// ["key": "value", ...]
QString describe(const AnalyticsManager::Properties& properties) {
    QStringList entries;
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        // The two-argument form of arg() fills both places in one pass, so a "%2" inside a key or
        // value is not replaced by mistake.
        entries.append(QStringLiteral("\"%1\": \"%2\"").arg(it.key(), it.value()));
    }
    return entries.isEmpty() ? QStringLiteral("[:]")
                             : u'[' + entries.join(QStringLiteral(", ")) + u']';
}

} // namespace

const QSet<QString>& AnalyticsManager::allowedPropertyKeys() {
    static const QSet<QString> keys{backendKey, durationBucketKey, wordCountBucketKey, isBuiltInKey,
                                    minutesBucketKey};
    return keys;
}

AnalyticsManager& AnalyticsManager::shared() {
    return RootInstance<AnalyticsManager>::installed("AnalyticsManager");
}

AnalyticsManager::AnalyticsManager(AppPreferences preferences, bool isInitialized,
                                   CaptureFunction capture, QString projectKey)
    : preferences_(std::move(preferences))
    , isInitialized_(isInitialized)
    , capture_(std::move(capture))
    , projectKey_(std::move(projectKey)) {
    // The member is tested because the parameter has already been moved from. Failing here keeps
    // an empty function from throwing later, in the middle of a tracked action.
    if (!capture_) {
        throw std::invalid_argument("AnalyticsManager needs a capture function");
    }
}

void AnalyticsManager::initialize() {
    // The opt-in is read once here to decide about starting. If it is off now and turned on later,
    // initialize has to be called again before events go out, unless the object was constructed as
    // initialized.
    if (!preferences_.analyticsOptIn()) {
        qCInfo(analyticsLog) << "AnalyticsManager: opt-in disabled, skipping initialization";
        return;
    }
    if (projectKey_.isEmpty()) {
        qCInfo(analyticsLog)
            << "AnalyticsManager: analytics project key not configured, skipping initialization";
        return;
    }
    isInitialized_ = true;
    qCInfo(analyticsLog) << "AnalyticsManager: initialized";
}

void AnalyticsManager::send(const QString& event, const Properties& properties) const {
    // Both conditions are read afresh for each event, and an event that fails them is dropped, not
    // kept for later.
    if (!preferences_.analyticsOptIn() || !isInitialized_) {
        return;
    }
    // Filtering happens before both the capture and the log line, so a property that is not
    // allowed reaches neither.
    const Properties allowed = sanitizedProperties(properties);
    capture_(event, allowed);
    qCDebug(analyticsLog).noquote()
        << QStringLiteral("Analytics: %1 %2").arg(event, describe(allowed));
}

void AnalyticsManager::trackRecordingStarted(const QString& backend) const {
    send(QStringLiteral("recording.started"), {{backendKey, backend}});
}

// Exact figures stay inside this call: 45 seconds and 120 words are sent as "30-60s" and "50-200".
void AnalyticsManager::trackRecordingCompleted(const QString& backend, qint64 durationSeconds,
                                               qint64 wordCount) const {
    send(QStringLiteral("recording.completed"),
         {{backendKey, backend},
          {durationBucketKey, durationBucket(durationSeconds)},
          {wordCountBucketKey, wordCountBucket(wordCount)}});
}

void AnalyticsManager::trackFileTranscription(const QString& backend) const {
    send(QStringLiteral("file.transcription"), {{backendKey, backend}});
}

void AnalyticsManager::trackMeetingCaptureStarted() const {
    send(QStringLiteral("meeting.started"));
}

void AnalyticsManager::trackModeUsed(const QString& /*modeName*/, bool isBuiltIn) const {
    // Properties hold strings only, so the flag travels as text.
    send(QStringLiteral("mode.used"),
         {{isBuiltInKey, isBuiltIn ? QStringLiteral("true") : QStringLiteral("false")}});
}

void AnalyticsManager::trackOnboardingCompleted() const {
    send(QStringLiteral("onboarding.completed"));
}

void AnalyticsManager::trackAuthSignedIn() const {
    send(QStringLiteral("auth.signed_in"));
}

void AnalyticsManager::trackAuthSignedOut() const {
    send(QStringLiteral("auth.signed_out"));
}

void AnalyticsManager::trackCloudUploadStarted() const {
    send(QStringLiteral("cloud.upload_started"));
}

void AnalyticsManager::trackCloudUploadCompleted(double minutes) const {
    send(QStringLiteral("cloud.upload_completed"), {{minutesBucketKey, minutesBucket(minutes)}});
}

AnalyticsManager::Properties AnalyticsManager::sanitizedProperties(const Properties& properties) {
    Properties allowed;
    // Unknown keys vanish without an error: {"backend", "title"} comes out as {"backend"}, with
    // its value unchanged.
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        if (allowedPropertyKeys().contains(it.key())) {
            allowed.insert(it.key(), it.value());
        }
    }
    return allowed;
}

QString AnalyticsManager::durationBucket(qint64 seconds) {
    // The tests must stay in ascending order, as each checks just the upper bound and relies on
    // the earlier returns for the lower one. Thus 10 gives "10-30s", 300 gives "5m+", and a
    // negative value falls into the first bucket.
    if (seconds < 10) {
        return QStringLiteral("0-10s");
    }
    if (seconds < 30) {
        return QStringLiteral("10-30s");
    }
    if (seconds < 60) {
        return QStringLiteral("30-60s");
    }
    if (seconds < 300) {
        return QStringLiteral("1-5m");
    }
    return QStringLiteral("5m+");
}

QString AnalyticsManager::wordCountBucket(qint64 words) {
    // An upper bound belongs to the next bucket: 49 words give "10-50", 50 give "50-200".
    if (words < 10) {
        return QStringLiteral("0-10");
    }
    if (words < 50) {
        return QStringLiteral("10-50");
    }
    if (words < 200) {
        return QStringLiteral("50-200");
    }
    return QStringLiteral("200+");
}

QString AnalyticsManager::minutesBucket(double minutes) {
    // Fractions are compared unrounded, so 0.9 is "0-1m" and 59.5 is "15-60m". Not-a-number fails
    // each comparison and drops through to the last return.
    if (minutes < 1) {
        return QStringLiteral("0-1m");
    }
    if (minutes < 5) {
        return QStringLiteral("1-5m");
    }
    if (minutes < 15) {
        return QStringLiteral("5-15m");
    }
    if (minutes < 60) {
        return QStringLiteral("15-60m");
    }
    return QStringLiteral("60m+");
}

} // namespace velmora
