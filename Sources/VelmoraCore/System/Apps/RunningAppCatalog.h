#pragma once

#include "VelmoraCore/Contracts/Apps/RunningApplication.h"
#include "VelmoraCore/System/Apps/DesktopEntryLookup.h"
#include "VelmoraCore/System/Apps/RunningAppRecord.h"

#include <QList>
#include <QSet>
#include <QString>

namespace velmora::RunningAppCatalog {

// How an application identifier is shown: the name and icon of its desktop
// entry; without a named entry, this program's own name for its identifier
// and the identifier's last component for any other.
RunningAppRecord describe(const QString& bundleId, DesktopEntryLookup& entries);

// The records of the running applications: described once each, sorted by
// name without regard to case in the system language's collation (stable:
// equal names keep the order given), one per application, the first in that
// order.
QList<RunningAppRecord> records(const QList<RunningApplication>& running,
                                DesktopEntryLookup& entries);

// The running applications (the desktop's, as the composition root reads
// them), described with the installed desktop entries.
QList<RunningAppRecord> load(const QList<RunningApplication>& running);

// The records not in excluded whose name contains searchText as typed,
// without regard to case (every record when searchText is empty), in
// their order.
QList<RunningAppRecord> filtered(const QList<RunningAppRecord>& records,
                                 const QSet<QString>& excluded, const QString& searchText);

} // namespace velmora::RunningAppCatalog
