#pragma once

#include <QString>
#include <QtGlobal>

// Measuring and presenting the disk space the application's data takes.
namespace velmora::DataManagementSupport {

// A byte count as a size text: the number and a unit of KB, MB or GB, in
// decimal units (1 KB = 1,000 bytes), with no fraction digit for KB, up to
// one for MB and up to two for GB ("0 KB", "820 KB", "1.5 MB", "12.34 GB").
// Trailing zero fraction digits are dropped; a count that rounds to 1,000 of
// a unit moves up to the next one; gigabytes are the largest unit, so very
// large counts read as thousands of GB. Negative counts keep their sign.
// Safe from any thread; never fails.
QString formattedByteCount(qint64 byteCount);

} // namespace velmora::DataManagementSupport
