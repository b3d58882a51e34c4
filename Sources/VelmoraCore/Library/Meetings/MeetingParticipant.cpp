/*
 * Builds a participant, derives the key under which names are compared, and turns the value into
 * JSON and back. Only make runs normalize; fromJson takes the stored key unchanged, so name and
 * key in stored data are not checked against each other. The hash covers the fields that equality
 * compares.
 */
#include "MeetingParticipant.h"

#include "VelmoraCore/Library/Meetings/MeetingJsonSupport.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <QHashFunctions>

namespace velmora {

using namespace MeetingJsonSupport;

namespace {

// Unicode white space that is not a line break: the split points of a name.
bool isHorizontalWhitespace(QChar unit) {
    // Line breaks count as ordinary characters of a piece, so "anna\nlee" is one piece and keeps
    // its break.
    switch (unit.unicode()) {
    case u'\n':
    case u'\r':
    case 0x000B: // line tabulation
    case 0x000C: // form feed
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return false;
    default:
        return UnicodeTextSupport::isWhitespaceUnit(unit);
    }
}

} // namespace

MeetingParticipant MeetingParticipant::make(const QUuid& id, const QString& name,
                                            const std::optional<QString>& role, bool isUser) {
    return MeetingParticipant{id, name, normalize(name), role, isUser};
}

QString MeetingParticipant::normalize(const QString& name) {
    const QString lowered = UnicodeTextSupport::lowercased(name.trimmed());
    QStringList pieces;
    qsizetype pieceStart = 0;
    // Runs one step past the last character so that the final piece is closed by the same branch
    // as the others. The size test has to come first, because at(size) is out of range.
    for (qsizetype index = 0; index <= lowered.size(); ++index) {
        if (index == lowered.size() || isHorizontalWhitespace(lowered.at(index))) {
            // Neighbouring separators enclose an empty piece, which is dropped: "anna \t lee"
            // gives "anna" and "lee", joined as "anna lee". An empty or blank name gives no pieces
            // and so an empty key.
            if (index > pieceStart) {
                pieces.append(lowered.mid(pieceStart, index - pieceStart));
            }
            pieceStart = index + 1;
        }
    }
    return pieces.join(u' ');
}

QJsonObject MeetingParticipant::toJson() const {
    QJsonObject object{
        {QStringLiteral("id"), uuidString(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("normalizedName"), normalizedName},
        {QStringLiteral("isUser"), isUser},
    };
    insertOptional(object, QStringLiteral("role"), role);
    return object;
}

MeetingParticipant MeetingParticipant::fromJson(const QJsonValue& value) {
    const QJsonObject object = requiredObject(value, QStringLiteral("participant"));
    return MeetingParticipant{
        requiredUuid(object, QStringLiteral("id")),
        requiredString(object, QStringLiteral("name")),
        requiredString(object, QStringLiteral("normalizedName")),
        optionalString(object, QStringLiteral("role")),
        requiredBoolean(object, QStringLiteral("isUser")),
    };
}

size_t qHash(const MeetingParticipant& participant, size_t seed) {
    // An absent role and an empty one compare as different, yet value_or turns both into the same
    // text; has_value() keeps them apart in the hash.
    return qHashMulti(seed, participant.id, participant.name, participant.normalizedName,
                      participant.role.value_or(QString()), participant.role.has_value(),
                      participant.isUser);
}

} // namespace velmora
