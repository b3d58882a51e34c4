#pragma once

#include <QString>

#include <stdexcept>

namespace velmora {

// Why a public fixture import plan could not be imported. what() returns the
// message in UTF-8.
class TranscriptionQualityPublicFixtureImportError : public std::runtime_error {
public:
    enum class Case {
        duplicateFixtureFileStem, // payload: the stem
        emptyAudioPath,           // payload: the fixture's id
        emptyReferenceText,       // payload: the fixture's id
        invalidDuration,          // payload: the fixture's id
        emptyPlan,
    };

    static TranscriptionQualityPublicFixtureImportError
    duplicateFixtureFileStem(const QString& stem);
    static TranscriptionQualityPublicFixtureImportError emptyAudioPath(const QString& id);
    static TranscriptionQualityPublicFixtureImportError emptyReferenceText(const QString& id);
    static TranscriptionQualityPublicFixtureImportError invalidDuration(const QString& id);
    static TranscriptionQualityPublicFixtureImportError emptyPlan();

    Case errorCase() const noexcept { return case_; }
    const QString& payload() const noexcept { return payload_; }
    QString message() const { return describe(case_, payload_); }

    bool operator==(const TranscriptionQualityPublicFixtureImportError& other) const {
        return case_ == other.case_ && payload_ == other.payload_;
    }

private:
    TranscriptionQualityPublicFixtureImportError(Case errorCase, QString payload);

    static QString describe(Case errorCase, const QString& payload);

    Case case_;
    QString payload_;
};

} // namespace velmora
