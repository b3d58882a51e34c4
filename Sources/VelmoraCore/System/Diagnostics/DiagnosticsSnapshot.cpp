/*
 * Turns a diagnostics snapshot into an indented JSON document, with the event counts nested as an
 * object of their own.
 */
#include "DiagnosticsSnapshot.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace velmora {

// The time is converted to UTC before formatting, so the text doesn't depend on the zone that
// generatedAt carries.
QByteArray DiagnosticsSnapshot::toJson() const {
    QJsonObject countsObject;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        countsObject.insert(it.key(), it.value());
    }
    // QJsonObject keeps its keys sorted.
    QJsonObject object{
        {QStringLiteral("generatedAt"), generatedAt.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("appVersion"), appVersion},
        {QStringLiteral("diagnosticsEnabled"), diagnosticsEnabled},
        {QStringLiteral("localOnlyMode"), localOnlyMode},
        {QStringLiteral("hasCompletedOnboarding"), hasCompletedOnboarding},
        {QStringLiteral("autoLearnVocabulary"), autoLearnVocabulary},
        {QStringLiteral("customReplacementCount"), customReplacementCount},
        {QStringLiteral("counts"), countsObject},
    };
    // Inserted afterwards because an entry in the initializer list above could not be left out.
    if (selectedBackend) {
        object.insert(QStringLiteral("selectedBackend"), *selectedBackend);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace velmora
