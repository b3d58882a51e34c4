#pragma once

#include "VelmoraCore/Preferences/AppPreferences.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>

namespace velmora {

// The only door to product analytics. Fixes a small vocabulary of usage
// events, reduces every number to a coarse bucket, passes only properties of
// a fixed allow-list, and sends nothing unless the user opted in
// ("analyticsOptIn", read at every send) and the wrapper is initialized,
// which takes a configured analytics project key. The build configures no
// key, so no event ever leaves the machine. Tracking may be called from any
// thread.
class AnalyticsManager {
public:
    using Properties = QMap<QString, QString>;
    // Hands one event, with its already filtered properties, to the client.
    using CaptureFunction = std::function<void(const QString& event, const Properties& properties)>;

    static const QSet<QString>& allowedPropertyKeys();

    // Over the standard settings, not initialized, sending through the
    // shared capture client.
    static AnalyticsManager& shared();

    // capture: where the events go. projectKey: what initialize() needs to
    // start sending. Throws std::invalid_argument when capture is empty.
    AnalyticsManager(AppPreferences preferences, bool isInitialized, CaptureFunction capture,
                     QString projectKey = {});
    AnalyticsManager(const AnalyticsManager&) = delete;
    AnalyticsManager& operator=(const AnalyticsManager&) = delete;

    bool isInitialized() const { return isInitialized_; }

    // Starts sending only with the opt-in on and a project key; logs why not
    // otherwise.
    void initialize();

    void trackRecordingStarted(const QString& backend) const;
    void trackRecordingCompleted(const QString& backend, qint64 durationSeconds,
                                 qint64 wordCount) const;
    void trackFileTranscription(const QString& backend) const;
    void trackMeetingCaptureStarted() const;
    // The mode's name is never sent.
    void trackModeUsed(const QString& modeName, bool isBuiltIn) const;
    void trackOnboardingCompleted() const;
    void trackAuthSignedIn() const;
    void trackAuthSignedOut() const;
    void trackCloudUploadStarted() const;
    void trackCloudUploadCompleted(double minutes) const;

    // properties without the keys outside allowedPropertyKeys() (compared
    // exactly).
    static Properties sanitizedProperties(const Properties& properties);

    // The buckets, lower bound included: "0-10s", "10-30s", "30-60s",
    // "1-5m", "5m+".
    static QString durationBucket(qint64 seconds);
    // "0-10", "10-50", "50-200", "200+".
    static QString wordCountBucket(qint64 words);
    // "0-1m", "1-5m", "5-15m", "15-60m", "60m+" (also for not-a-number).
    static QString minutesBucket(double minutes);

private:
    void send(const QString& event, const Properties& properties = {}) const;

    AppPreferences preferences_;
    std::atomic<bool> isInitialized_;
    CaptureFunction capture_;
    QString projectKey_;
};

} // namespace velmora
