/*
 * Builds the exceptions that report why an import plan was refused. Each factory fixes a case and
 * its payload, and the constructor turns both into the message through describe, so the wording
 * lives in one place.
 */
#include "TranscriptionQualityPublicFixtureImportError.h"

#include <utility>

namespace velmora {

using ImportError = TranscriptionQualityPublicFixtureImportError;

// The base is initialised before the member, so describe reads payload before it is moved away.
// describe runs before the object exists and must not use its members.
ImportError::TranscriptionQualityPublicFixtureImportError(Case errorCase, QString payload)
    : CaseError(errorCase, describe(errorCase, payload).toStdString())
    , payload_(std::move(payload)) {}

// The payload is the shared file stem here, not a fixture id as in the next three.
ImportError ImportError::duplicateFixtureFileStem(const QString& stem) {
    return ImportError(Case::duplicateFixtureFileStem, stem);
}

ImportError ImportError::emptyAudioPath(const QString& id) {
    return ImportError(Case::emptyAudioPath, id);
}

ImportError ImportError::emptyReferenceText(const QString& id) {
    return ImportError(Case::emptyReferenceText, id);
}

ImportError ImportError::invalidDuration(const QString& id) {
    return ImportError(Case::invalidDuration, id);
}

// No single fixture is to blame, so the payload is empty and the message leaves it out.
ImportError ImportError::emptyPlan() {
    return ImportError(Case::emptyPlan, {});
}

QString ImportError::describe(Case errorCase, const QString& payload) {
    switch (errorCase) {
    case Case::duplicateFixtureFileStem:
        return QStringLiteral(
                   "public fixture import plan maps more than one fixture to file stem '") +
               payload + u'\'';
    case Case::emptyAudioPath:
        return QStringLiteral("public fixture '") + payload +
               QStringLiteral("' has an empty audio path");
    case Case::emptyReferenceText:
        return QStringLiteral("public fixture '") + payload +
               QStringLiteral("' has an empty official reference transcript");
    case Case::invalidDuration:
        return QStringLiteral("public fixture '") + payload +
               QStringLiteral("' has an invalid duration");
    case Case::emptyPlan:
        return QStringLiteral("public fixture import plan contains no fixtures");
    }
    // Reaching this point is undefined in release builds, so a new case needs its own branch
    // above.
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
