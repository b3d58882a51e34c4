#include "RunningNotesFormat.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(RunningNotesFormat format) {
    switch (format) {
    case RunningNotesFormat::text:
        return QStringLiteral("text");
    case RunningNotesFormat::markdown:
        return QStringLiteral("markdown");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<RunningNotesFormat> runningNotesFormatFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allRunningNotesFormats, rawValue);
}

QString title(RunningNotesFormat format) {
    switch (format) {
    case RunningNotesFormat::text:
        return QStringLiteral("Plain Text");
    case RunningNotesFormat::markdown:
        return QStringLiteral("Markdown");
    }
    Q_UNREACHABLE();
    return {};
}

QString fileExtension(RunningNotesFormat format) {
    switch (format) {
    case RunningNotesFormat::text:
        return QStringLiteral("txt");
    case RunningNotesFormat::markdown:
        return QStringLiteral("md");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
