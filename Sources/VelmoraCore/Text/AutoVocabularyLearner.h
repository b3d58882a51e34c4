#pragma once

#include "VelmoraCore/Text/VocabularyCorrection.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace velmora {

class UserDefaultsStore;

// Learns the words the recogniser keeps getting wrong from the user's edits
// of library transcripts. Edits that change one to three words (and insert
// or delete none) are counted per word pair; a pair seen
// confirmationThreshold times becomes a custom replacement, which the text
// processor applies to later transcripts and the decoder prompt feeds to
// Whisper. Pairs seen fewer times wait in pendingCorrections() for the user
// to confirm or dismiss. Learning happens only while "autoLearnVocabulary"
// is on.
//
// Everything is kept in the settings store: the pending list under
// "autoLearnedCorrections", the counts under "autoLearnCorrectionCounts"
// (an object of correction identity to count) and the replacements under
// "customReplacements". Unreadable documents are logged and treated as
// empty. Main thread only.
class AutoVocabularyLearner final : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    // The diagnostics events the learner reports; the diagnostics store
    // counts them as "vocabularyCorrectionLearned", "...Confirmed" and
    // "...Dismissed".
    enum class DiagnosticsEvent { correctionLearned, correctionConfirmed, correctionDismissed };
    using DiagnosticsRecorder = std::function<void(DiagnosticsEvent)>;

    // The program's learners promote a correction at its second sighting.
    static constexpr int programConfirmationThreshold = 2;

    // The learner the composition root built over the application's
    // settings store.
    static AutoVocabularyLearner& shared();

    // Loads the pending list from defaults. clock stamps each sighting
    // (default: the current time); recordDiagnostics receives each event
    // (default: none recorded).
    AutoVocabularyLearner(std::shared_ptr<UserDefaultsStore> defaults, int confirmationThreshold,
                          Clock clock = {}, DiagnosticsRecorder recordDiagnostics = {},
                          QObject* parent = nullptr);
    ~AutoVocabularyLearner() override;

    // Corrections seen and not yet promoted, in order of first sighting.
    const QList<VocabularyCorrection>& pendingCorrections() const { return pendingCorrections_; }
    int confirmationThreshold() const { return confirmationThreshold_; }

    // Records one edit of a transcript, from its old text to its new one.
    void learnFromCorrection(const QString& original, const QString& edited);
    // Promotes a pending correction at the user's request. Taken by value:
    // callers typically pass an element of pendingCorrections(), which this
    // removes.
    void confirmCorrection(VocabularyCorrection correction);
    // Drops a pending correction and forgets its count; the replacements are
    // not touched.
    void dismissCorrection(VocabularyCorrection correction);

Q_SIGNALS:
    void pendingCorrectionsChanged();

private:
    using Counts = VocabularyCorrection::Counts;

    void learnPair(const QString& original, const QString& corrected, Counts& counts);
    void removePending(const QString& correctionID);
    void loadPendingCorrections();
    void persistPendingCorrections() const;
    Counts loadCounts() const;
    void saveCounts(const Counts& counts) const;
    void forgetCount(const QString& correctionID) const;
    void addToCustomReplacements(const QString& original, const QString& corrected) const;
    void record(DiagnosticsEvent event) const;

    std::shared_ptr<UserDefaultsStore> defaults_;
    const int confirmationThreshold_;
    const Clock clock_;
    const DiagnosticsRecorder recordDiagnostics_;
    QList<VocabularyCorrection> pendingCorrections_;
};

} // namespace velmora
