/*
 * Compares a transcript before and after an edit and turns repeated word changes into custom
 * replacements. learnFromCorrection() pairs the words by position and passes each changed pair to
 * learnPair(), which either keeps it pending or promotes it. The pending list lives in memory and
 * is written back after each change, while the counts are read from the settings store whenever
 * they are needed. A pair leaves by promotion, by confirmCorrection() or by dismissCorrection(),
 * and its count goes with it, so a later sighting starts again at 1.
 */
#include "AutoVocabularyLearner.h"

#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/ServiceInitialValues.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"
#include "VelmoraCore/Text/CustomReplacementsStore.h"

#include <QLoggingCategory>

#include <algorithm>
#include <utility>
#include <vector>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(autoVocabularyLog, "com.dantrel.AutoVocab")

namespace InitialValues = ServiceInitialValues::AutoVocabularyLearner;
using Keys = AppPreferencesKeys;

// Edits that change more words than this rewrite a passage rather than fix
// a misheard word, and teach nothing.
constexpr qsizetype maximumChangedWords = 3;

QDateTime currentTime() {
    return QDateTime::currentDateTimeUtc();
}

// The text's words, lower-cased: the pieces between spaces (other white
// space, such as line breaks, stays inside a word), punctuation included.
QStringList lowercasedWords(const QString& text) {
    return UnicodeTextSupport::lowercased(text).split(u' ', Qt::SkipEmptyParts);
}

void logError(const char* message, const QString& reason) {
    qCCritical(autoVocabularyLog).noquote() << QString::fromLatin1(message).arg(reason);
}

} // namespace

AutoVocabularyLearner& AutoVocabularyLearner::shared() {
    return RootInstance<AutoVocabularyLearner>::installed("AutoVocabularyLearner");
}

AutoVocabularyLearner::AutoVocabularyLearner(std::shared_ptr<UserDefaultsStore> defaults,
                                             int confirmationThreshold, Clock clock,
                                             DiagnosticsRecorder recordDiagnostics, QObject* parent)
    : QObject(parent)
    , defaults_(std::move(defaults))
    , confirmationThreshold_(confirmationThreshold)
    , clock_(clock ? std::move(clock) : Clock(currentTime))
    , recordDiagnostics_(std::move(recordDiagnostics)) {
    // defaults must not be null: the stored list is read here already.
    loadPendingCorrections();
}

AutoVocabularyLearner::~AutoVocabularyLearner() = default;

void AutoVocabularyLearner::learnFromCorrection(const QString& original, const QString& edited) {
    if (!defaults_->boolean(Keys::autoLearnVocabulary) || original == edited) {
        return;
    }
    const QStringList originalWords = lowercasedWords(original);
    const QStringList editedWords = lowercasedWords(edited);
    // Pairing by position needs equal word counts. "call jon now" to "call john now" gives the
    // pair jon, john; "call jon" to "call jon now" has 2 words against 3 and teaches nothing.
    if (originalWords.size() != editedWords.size()) {
        return;
    }
    std::vector<std::pair<QString, QString>> changedPairs;
    for (qsizetype index = 0; index < originalWords.size(); ++index) {
        // A word that differs only in its Unicode normalisation form is the
        // same word, not a correction.
        if (!UnicodeTextSupport::canonicallyEquivalent(originalWords[index], editedWords[index])) {
            changedPairs.emplace_back(originalWords[index], editedWords[index]);
        }
    }
    // No pairs remain when the edit touched only letter case or the number of spaces between
    // words, as with "Hello" to "hello".
    if (changedPairs.empty() || qsizetype(changedPairs.size()) > maximumChangedWords) {
        return;
    }

    // One map serves all pairs of the edit, so a pair that occurs twice in it is counted twice. It
    // is saved once, after the loop.
    Counts counts = loadCounts();
    for (const auto& [originalWord, correctedWord] : changedPairs) {
        learnPair(originalWord, correctedWord, counts);
    }
    saveCounts(counts);
}

void AutoVocabularyLearner::learnPair(const QString& original, const QString& corrected,
                                      Counts& counts) {
    VocabularyCorrection correction{original, corrected, 0, clock_()};
    const QString id = correction.id();
    correction.count = counts.value(id, 0) + 1;
    counts.insert(id, correction.count);

    // With a threshold of 2, the first sighting stores 1 and goes to the pending list; the second
    // reaches 2 and is promoted. With 1, a pair is promoted at once and never waits. The
    // comparison also catches a stored count already past the threshold.
    if (correction.count >= confirmationThreshold_) {
        addToCustomReplacements(original, corrected);
        // The count is removed from the caller's map, not through forgetCount(), whose write would
        // be undone when the caller saves its map.
        counts.remove(id);
        removePending(id);
        persistPendingCorrections();
        record(DiagnosticsEvent::correctionConfirmed);
        qCInfo(autoVocabularyLog).noquote()
            << QStringLiteral("Auto-learned vocabulary correction after %1 confirmations")
                   .arg(correction.count);
        return;
    }

    const auto existing =
        std::find_if(pendingCorrections_.begin(), pendingCorrections_.end(),
                     [&id](const VocabularyCorrection& pending) { return pending.id() == id; });
    // Replacing in place keeps the list in order of first sighting while the count and time are
    // renewed.
    if (existing != pendingCorrections_.end()) {
        *existing = correction;
    } else {
        pendingCorrections_.append(correction);
    }
    Q_EMIT pendingCorrectionsChanged();
    persistPendingCorrections();
    record(DiagnosticsEvent::correctionLearned);
}

void AutoVocabularyLearner::confirmCorrection(VocabularyCorrection correction) {
    addToCustomReplacements(correction.original, correction.corrected);
    removePending(correction.id());
    persistPendingCorrections();
    record(DiagnosticsEvent::correctionConfirmed);
    forgetCount(correction.id());
}

void AutoVocabularyLearner::dismissCorrection(VocabularyCorrection correction) {
    removePending(correction.id());
    persistPendingCorrections();
    record(DiagnosticsEvent::correctionDismissed);
    // A count left at 1 would let a single later sighting reach a threshold of 2 and promote the
    // pair the user had dismissed.
    forgetCount(correction.id());
}

// Changes only the list in memory; callers persist it afterwards. The signal is sent only when
// something was removed, so promoting a pair that was not pending stays silent.
void AutoVocabularyLearner::removePending(const QString& correctionID) {
    const qsizetype removed =
        pendingCorrections_.removeIf([&correctionID](const VocabularyCorrection& pending) {
            return pending.id() == correctionID;
        });
    if (removed > 0) {
        Q_EMIT pendingCorrectionsChanged();
    }
}

void AutoVocabularyLearner::loadPendingCorrections() {
    const std::optional<QByteArray> data = defaults_->data(InitialValues::storageKey);
    if (!data) {
        return;
    }
    QString error;
    std::optional<QList<VocabularyCorrection>> corrections =
        VocabularyCorrection::decodeList(*data, error);
    if (!corrections) {
        logError("Failed to decode pending vocabulary corrections: %1", error);
        return;
    }
    // No signal is sent: this runs in the constructor, before anything can be connected.
    pendingCorrections_ = std::move(*corrections);
}

void AutoVocabularyLearner::persistPendingCorrections() const {
    defaults_->setData(InitialValues::storageKey,
                       VocabularyCorrection::encodeList(pendingCorrections_));
}

AutoVocabularyLearner::Counts AutoVocabularyLearner::loadCounts() const {
    const std::optional<QByteArray> data = defaults_->data(InitialValues::countKey);
    if (!data) {
        return {};
    }
    QString error;
    std::optional<Counts> counts = VocabularyCorrection::decodeCounts(*data, error);
    if (!counts) {
        logError("Failed to decode vocabulary counts: %1", error);
        return {};
    }
    return std::move(*counts);
}

void AutoVocabularyLearner::saveCounts(const Counts& counts) const {
    defaults_->setData(InitialValues::countKey, VocabularyCorrection::encodeCounts(counts));
}

void AutoVocabularyLearner::forgetCount(const QString& correctionID) const {
    Counts counts = loadCounts();
    counts.remove(correctionID);
    saveCounts(counts);
}

void AutoVocabularyLearner::addToCustomReplacements(const QString& original,
                                                    const QString& corrected) const {
    // A returned reason tells that the old document could not be read; the new pair has been
    // stored all the same.
    if (const std::optional<QString> error =
            CustomReplacementsStore(*defaults_).set(original, corrected)) {
        logError("Failed to decode custom replacements: %1", *error);
    }
}

void AutoVocabularyLearner::record(DiagnosticsEvent event) const {
    if (recordDiagnostics_) {
        recordDiagnostics_(event);
    }
}

} // namespace velmora
