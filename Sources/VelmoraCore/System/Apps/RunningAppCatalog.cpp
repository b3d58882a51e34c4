/*
 * Turns the identifiers of running applications into the sorted, duplicate-free list of names and
 * icons that a picker shows. load makes a DesktopEntryLookup for one batch and passes it to
 * records, which describes, sorts and then removes duplicates; filtered narrows a finished list
 * without touching the entries again.
 */
#include "RunningAppCatalog.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Contracts/Apps/ApplicationIdentity.h"

#include <QCollator>

#include <algorithm>

namespace velmora::RunningAppCatalog {

RunningAppRecord describe(const QString& bundleId, DesktopEntryLookup& entries) {
    const std::optional<DesktopEntryDetails> details = entries.details(bundleId);
    std::optional<QString> name = details ? details->name : std::nullopt;
    // An entry without a name can still supply the icon, so name and icon fall back separately.
    if (!name && bundleId == AppBranding::bundleIdentifier) {
        name = AppBranding::displayName;
    }
    return {bundleId, name.value_or(ApplicationIdentity::lastComponent(bundleId)),
            details ? details->icon : std::nullopt};
}

QList<RunningAppRecord> records(const QList<RunningApplication>& running,
                                DesktopEntryLookup& entries) {
    // Several running instances may share an identifier; this map spares them a second description
    // within the batch.
    QHash<QString, RunningAppRecord> described;
    QList<RunningAppRecord> all;
    all.reserve(running.size());
    for (const RunningApplication& application : running) {
        auto found = described.constFind(application.bundleIdentifier);
        if (found == described.constEnd()) {
            found = described.insert(application.bundleIdentifier,
                                     describe(application.bundleIdentifier, entries));
        }
        all.append(*found);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(all.begin(), all.end(),
                     [&collator](const RunningAppRecord& left, const RunningAppRecord& right) {
                         return collator.compare(left.name, right.name) < 0;
                     });
    // Removing neighbouring duplicates would not do: two applications with equal names can
    // alternate after the stable sort, as in A, B, A. The set remembers every identifier already
    // kept.
    QSet<QString> kept;
    QList<RunningAppRecord> unique;
    for (RunningAppRecord& record : all) {
        if (!kept.contains(record.bundleId)) {
            // The identifier is copied into the set before the record is moved from.
            kept.insert(record.bundleId);
            unique.append(std::move(record));
        }
    }
    return unique;
}

QList<RunningAppRecord> load(const QList<RunningApplication>& running) {
    // A new lookup for each call lets applications installed since the last one appear.
    DesktopEntryLookup entries;
    return records(running, entries);
}

QList<RunningAppRecord> filtered(const QList<RunningAppRecord>& records,
                                 const QSet<QString>& excluded, const QString& searchText) {
    QList<RunningAppRecord> shown;
    for (const RunningAppRecord& record : records) {
        if (excluded.contains(record.bundleId)) {
            continue;
        }
        if (searchText.isEmpty() || record.name.contains(searchText, Qt::CaseInsensitive)) {
            shown.append(record);
        }
    }
    return shown;
}

} // namespace velmora::RunningAppCatalog
