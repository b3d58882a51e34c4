#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <QString>

#include <stdexcept>

namespace velmora {

// The cases of TranscriptionQualityPublicFixtureImportError.
enum class TranscriptionQualityPublicFixtureImportErrorCase {
    duplicateFixtureFileStem, // payload: the stem
    emptyAudioPath,           // payload: the fixture's id
    emptyReferenceText,       // payload: the fixture's id
    invalidDuration,          // payload: the fixture's id
    emptyPlan,
};

// Why a public fixture import plan could not be imported. what() returns the
// message in UTF-8.
class TranscriptionQualityPublicFixtureImportError
    : public kestrune::CaseError<TranscriptionQualityPublicFixtureImportErrorCase> {
public:
    using Case = TranscriptionQualityPublicFixtureImportErrorCase;

    static TranscriptionQualityPublicFixtureImportError
    duplicateFixtureFileStem(const QString& stem);
    static TranscriptionQualityPublicFixtureImportError emptyAudioPath(const QString& id);
    static TranscriptionQualityPublicFixtureImportError emptyReferenceText(const QString& id);
    static TranscriptionQualityPublicFixtureImportError invalidDuration(const QString& id);
    static TranscriptionQualityPublicFixtureImportError emptyPlan();

    const QString& payload() const noexcept { return payload_; }
    QString message() const { return describe(errorCase(), payload_); }

    bool operator==(const TranscriptionQualityPublicFixtureImportError& other) const {
        return errorCase() == other.errorCase() && payload_ == other.payload_;
    }

private:
    TranscriptionQualityPublicFixtureImportError(Case errorCase, QString payload);

    static QString describe(Case errorCase, const QString& payload);

    QString payload_;
};

} // namespace velmora
