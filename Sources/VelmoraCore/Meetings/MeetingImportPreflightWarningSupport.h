#pragma once

#include "VelmoraCore/Engines/Import/TranscriptionImportDiagnosticsReport.h"

#include <QString>

#include <optional>

// The warning a meeting import shows before transcription, from the import's
// diagnostics report.
namespace velmora::MeetingImportPreflightWarningSupport {

// The messages for low speech coverage (with the coverage as a whole
// percentage), long silence and a multichannel source, in this order and
// joined with one space; none when none applies.
std::optional<QString> warningMessage(const TranscriptionImportDiagnosticsReport& report);

} // namespace velmora::MeetingImportPreflightWarningSupport
