#pragma once

#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsEvent.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsSnapshot.h"

#include <QByteArray>
#include <QDateTime>
#include <QLatin1StringView>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace velmora {

// A local, opt-in tally of how often key events happened. The counts stay
// in the settings (under "diagnosticsEventCounts", a JSON object of raw
// event name to count; events never counted are absent); the only way out
// is the support snapshot the user exports. Nothing is counted unless
// diagnostics collection is on; turning it off hides the counts from the
// snapshot but keeps them.
class DiagnosticsStore {
public:
    static constexpr QLatin1StringView countsKey{"diagnosticsEventCounts"};

    using Clock = std::function<QDateTime()>;

    // The program's tally over the standard settings.
    static DiagnosticsStore& shared();

    // now: the time a snapshot is taken (the current UTC time when empty).
    explicit DiagnosticsStore(std::shared_ptr<UserDefaultsStore> defaults, Clock now = {});
    DiagnosticsStore(const DiagnosticsStore&) = delete;
    DiagnosticsStore& operator=(const DiagnosticsStore&) = delete;

    // Adds one to the event's count when collection is on. Callable from any
    // thread: concurrent records all land. A count at the largest 64-bit
    // value stays there.
    void record(DiagnosticsEvent event);
    // The stored count; 0 when absent or unreadable.
    qint64 count(DiagnosticsEvent event) const;
    // Deletes the stored counts.
    void reset();

    DiagnosticsSnapshot snapshot(const QString& appVersion) const;
    // The snapshot's JSON document.
    static QByteArray makeSnapshotJSON(const DiagnosticsSnapshot& snapshot);

private:
    QMap<QString, qint64> loadCounts() const;
    void saveCounts(const QMap<QString, qint64>& counts);
    qint64 customReplacementCount() const;

    std::shared_ptr<UserDefaultsStore> defaults_;
    Clock now_;
    // Makes each load-increment-save step atomic; guards no value of its own.
    std::mutex lock_;
};

} // namespace velmora
