/*
 * Writes a meeting template as a JSON object and reads it back, with the focus list stored as raw
 * value strings that are each turned back into an enum value on reading.
 */
#include "MeetingTemplate.h"

#include "VelmoraCore/Library/Meetings/MeetingJsonSupport.h"

#include <QJsonArray>

namespace velmora {

using namespace MeetingJsonSupport;

QJsonObject MeetingTemplate::toJson() const {
    // Order and duplicates are kept here and on reading, which matters because equality compares
    // the lists element by element.
    QJsonArray focus;
    for (const MeetingExtractionFocus value : extractionFocus) {
        focus.append(toRawValue(value));
    }
    QJsonObject object{
        {QStringLiteral("id"), uuidString(id)},   {QStringLiteral("name"), name},
        {QStringLiteral("icon"), icon},           {QStringLiteral("extractionFocus"), focus},
        {QStringLiteral("isBuiltIn"), isBuiltIn},
    };
    insertOptional(object, QStringLiteral("summaryPromptHints"), summaryPromptHints);
    return object;
}

MeetingTemplate MeetingTemplate::fromJson(const QJsonValue& value) {
    const QJsonObject object = requiredObject(value, QStringLiteral("template"));
    QList<MeetingExtractionFocus> focus;
    // requiredRawValue handles a key that holds one string; here the key holds a list, so each
    // entry is parsed in the loop.
    for (const QString& rawValue : requiredStringList(object, QStringLiteral("extractionFocus"))) {
        const std::optional<MeetingExtractionFocus> parsed =
            meetingExtractionFocusFromRawValue(rawValue);
        // One unknown entry rejects the whole template instead of being skipped, so a read never
        // yields a shortened focus list.
        if (!parsed) {
            throw MeetingDecodingError(
                QStringLiteral("\"extractionFocus\" holds the unknown value \"%1\"").arg(rawValue));
        }
        focus.append(*parsed);
    }
    // Filled by position in field order, which puts the hints before the focus list; name and icon
    // are both strings, so the compiler would not notice a swap.
    return MeetingTemplate{
        requiredUuid(object, QStringLiteral("id")),
        requiredString(object, QStringLiteral("name")),
        requiredString(object, QStringLiteral("icon")),
        optionalString(object, QStringLiteral("summaryPromptHints")),
        focus,
        requiredBoolean(object, QStringLiteral("isBuiltIn")),
    };
}

} // namespace velmora
