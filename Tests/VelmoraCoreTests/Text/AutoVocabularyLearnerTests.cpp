/*
 * Checks how AutoVocabularyLearner turns a user's edits into custom replacements. Original and
 * edited text are compared word by word; a changed word becomes a pending correction with a count,
 * and at the confirmation threshold it moves to the replacements and leaves the pending list and
 * the counts. Confirming by hand takes the same step early, and dismissing drops the correction
 * along with its count. The tests follow this through the learner's own list, the documents in the
 * preferences file, the diagnostics events and the change signal, with a clock they set
 * themselves.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Text/AutoVocabularyLearner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velmora {
namespace {

using Event = AutoVocabularyLearner::DiagnosticsEvent;

const QString pendingKey = QStringLiteral("autoLearnedCorrections");
const QString countsKey = QStringLiteral("autoLearnCorrectionCounts");
const QString replacementsKey = AppPreferencesKeys::customReplacements;

// Fixed to UTC so that the stored seconds do not depend on the time zone of the machine.
QDateTime utc(int year, int month, int day, int hour = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, 0), QTimeZone::utc());
}

class AutoVocabularyLearnerTest : public testing::Test {
protected:
    // Learning is off while the key is absent, so the fixture has to switch it on.
    void SetUp() override { store_->setBoolean(AppPreferencesKeys::autoLearnVocabulary, true); }

    // The learner asks for the time through a callback that reads now_, so a test moves the clock
    // by assigning to it, even after the learner was made. The callbacks hold a pointer to the
    // fixture, so the learner must not outlive it.
    std::unique_ptr<AutoVocabularyLearner> makeLearner(int confirmationThreshold = 2) {
        auto learner = std::make_unique<AutoVocabularyLearner>(
            store_, confirmationThreshold, [this] { return now_; },
            [this](Event event) { events_.push_back(event); });
        QObject::connect(learner.get(), &AutoVocabularyLearner::pendingCorrectionsChanged,
                         [this] { ++pendingChanges_; });
        return learner;
    }

    // The JSON document stored under key, read back from the preferences
    // file; null when the key is absent.
    QJsonDocument stored(const QString& key) const {
        // Opens a new store on the same file and does not ask store_, so a value that was kept in
        // memory but never written is not found.
        const std::optional<QByteArray> data = UserDefaultsStore(storePath()).data(key);
        return data ? QJsonDocument::fromJson(*data) : QJsonDocument();
    }

    QString storePath() const { return folder_.filePath(QStringLiteral("prefs.json")); }

    QTemporaryDir folder_;
    // The path comes from folder_, which therefore has to be declared before this member.
    std::shared_ptr<UserDefaultsStore> store_ = std::make_shared<UserDefaultsStore>(storePath());
    // This is 8400 days after 2001-01-01, and 8400 times 86400 seconds gives the 725760000
    // expected as lastSeen in the stored form.
    QDateTime now_ = utc(2024, 1, 1);
    std::vector<Event> events_;
    int pendingChanges_ = 0;
};

TEST_F(AutoVocabularyLearnerTest, LearnsNothingWhileSwitchedOff) {
    // Covers both ways of being off: first the key is missing, then it is explicitly false. The
    // same learner sees both, so the setting is read at each correction.
    store_->removeObject(AppPreferencesKeys::autoLearnVocabulary);
    const auto learner = makeLearner();
    learner->learnFromCorrection("call jon today", "call john today");
    store_->setBoolean(AppPreferencesKeys::autoLearnVocabulary, false);
    learner->learnFromCorrection("call jon today", "call john today");

    EXPECT_TRUE(learner->pendingCorrections().isEmpty());
    for (const QString& key : {pendingKey, countsKey, replacementsKey}) {
        EXPECT_TRUE(stored(key).isNull()) << key.toStdString();
    }
    EXPECT_TRUE(events_.empty());
}

TEST_F(AutoVocabularyLearnerTest, ACorrectionSeenTwiceBecomesACustomReplacement) {
    const auto learner = makeLearner();
    learner->learnFromCorrection("call jon today", "call john today");

    const VocabularyCorrection firstSighting{"jon", "john", 1, now_};
    EXPECT_EQ(learner->pendingCorrections(), QList{firstSighting});
    EXPECT_EQ(pendingChanges_, 1);
    // The key joins the lower-case original and its correction with an arrow, so the same original
    // with another correction is counted separately.
    EXPECT_EQ(stored(countsKey).object(), (QJsonObject{{"jon->john", 1}}));
    // The stored form: dates in seconds since 2001-01-01 00:00:00 UTC.
    EXPECT_EQ(stored(pendingKey), QJsonDocument::fromJson(R"([{"original": "jon", "corrected":
        "john", "count": 1, "lastSeen": 725760000}])"));
    EXPECT_TRUE(stored(replacementsKey).isNull());
    EXPECT_EQ(AutoVocabularyLearner(store_, 2).pendingCorrections(), QList{firstSighting})
        << "the pending list survives a restart";

    now_ = now_.addSecs(60);
    // Starts after the first sighting, so the single message expected below belongs to the
    // promotion.
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.AutoVocab"));
    // Differs from the first edit by its capitals. Lower-casing gives jon->john again, so the
    // count rises to 2 and reaches the threshold.
    learner->learnFromCorrection("Call Jon today", "Call John today");

    EXPECT_TRUE(learner->pendingCorrections().isEmpty());
    EXPECT_EQ(pendingChanges_, 2);
    EXPECT_EQ(stored(replacementsKey).object(), (QJsonObject{{"jon", "john"}}));
    EXPECT_EQ(stored(pendingKey).array(), QJsonArray());
    EXPECT_EQ(stored(countsKey).object(), QJsonObject());
    // The sighting that completes the count reports the confirmation alone and not a further
    // learned event.
    EXPECT_EQ(events_, (std::vector{Event::correctionLearned, Event::correctionConfirmed}));
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.front(), std::pair(QtInfoMsg, QStringLiteral("Auto-learned vocabulary "
                                                                    "correction after 2 "
                                                                    "confirmations")));
}

TEST_F(AutoVocabularyLearnerTest, LearnsOnlyEditsThatChangeOneToThreeWords) {
    // Each of these pairs has been seen once already: one more sighting
    // would promote it.
    store_->setData(countsKey, R"({"a->b":1,"c->d":1,"e->f":1,"g->h":1,"jon->john":1})");
    const struct {
        const char* name;
        QString original;
        QString edited;
    } edits[] = {
        {"identical texts", "call jon", "call jon"},
        {"letter case only", "Call Jon", "call jon"},
        {"an inserted word", "call jon", "call jon now"},
        {"a deleted word", "call jon now", "call jon"},
        {"four changed words", "a c e g", "b d f h"},
        {"a line break does not separate words", "call\njon", "call john"},
        {"a different normalisation form of the same word", "caf\u00e9 jon", "cafe\u0301 jon"},
        {"blank texts", "  ", " "},
    };
    const auto learner = makeLearner();
    for (const auto& edit : edits) {
        learner->learnFromCorrection(edit.original, edit.edited);
        EXPECT_TRUE(learner->pendingCorrections().isEmpty()) << edit.name;
        EXPECT_TRUE(stored(replacementsKey).isNull()) << edit.name;
    }
    // Still the five seeded pairs. The edit of four words is dropped as a whole instead of
    // counting its first three.
    EXPECT_EQ(stored(countsKey).object().size(), 5);
    EXPECT_TRUE(events_.empty());
}

TEST_F(AutoVocabularyLearnerTest, EachChangedWordCountsOnItsOwnInLowerCaseWithItsPunctuation) {
    const auto learner = makeLearner();
    // Punctuation belongs to the word, so world. and world! differ and form a pair, while said and
    // hello are unchanged and leave no trace.
    learner->learnFromCorrection("Jon said hello world.", "John said hello world!");
    // Words are lower-cased but not case-folded: folding would turn straße into strasse and hide
    // the change. The dotted capital İ becomes an i followed by a combining dot, which still
    // differs from the plain i.
    learner->learnFromCorrection("the STRASSE in İSTANBUL", "the Straße in Istanbul");

    EXPECT_EQ(learner->pendingCorrections(),
              (QList<VocabularyCorrection>{{"jon", "john", 1, now_},
                                           {"world.", "world!", 1, now_},
                                           {"strasse", "straße", 1, now_},
                                           {"i\u0307stanbul", "istanbul", 1, now_}}));
    EXPECT_EQ(stored(countsKey).object(), (QJsonObject{{"jon->john", 1},
                                                       {"world.->world!", 1},
                                                       {"strasse->straße", 1},
                                                       {"i\u0307stanbul->istanbul", 1}}));
    // One event per changed word, two from each edit.
    EXPECT_EQ(events_, std::vector<Event>(4, Event::correctionLearned));
}

TEST_F(AutoVocabularyLearnerTest, ALaterSightingUpdatesItsPendingEntryInPlace) {
    // A threshold of 3 keeps the second sighting of jon pending, so the update of its entry can be
    // seen.
    const auto learner = makeLearner(3);
    learner->learnFromCorrection("jon and teh", "john and teh");
    learner->learnFromCorrection("teh cat", "the cat");
    now_ = utc(2024, 2, 1);
    learner->learnFromCorrection("ask jon", "ask john");

    // The entry for jon keeps its place at the front while its count goes to 2 and its date to
    // February. The entry for teh keeps its January date, so a sighting touches no other entry.
    EXPECT_EQ(learner->pendingCorrections(),
              (QList<VocabularyCorrection>{{"jon", "john", 2, utc(2024, 2, 1)},
                                           {"teh", "the", 1, utc(2024, 1, 1)}}));
    EXPECT_EQ(stored(countsKey).object(), (QJsonObject{{"jon->john", 2}, {"teh->the", 1}}));
}

TEST_F(AutoVocabularyLearnerTest, ConfirmingPromotesAtOnceAndDismissingForgetsTheCount) {
    // The entry for jon collides with the correction below; the one for teh shows that unrelated
    // replacements survive the rewrite.
    store_->setData(replacementsKey, R"({"jon":"jonathan","teh":"the"})");
    const auto learner = makeLearner();
    learner->learnFromCorrection("call jon", "call john");
    learner->learnFromCorrection("see sam", "see pam");
    ASSERT_EQ(learner->pendingCorrections().size(), 2);

    // The count is 1 and the threshold 2, so this promotion comes from the confirmation alone.
    learner->confirmCorrection(learner->pendingCorrections().front());
    EXPECT_EQ(learner->pendingCorrections(),
              (QList<VocabularyCorrection>{{"sam", "pam", 1, now_}}));
    EXPECT_EQ(stored(replacementsKey).object(), (QJsonObject{{"jon", "john"}, {"teh", "the"}}))
        << "the learned word replaces the earlier replacement";

    learner->dismissCorrection(learner->pendingCorrections().front());
    EXPECT_TRUE(learner->pendingCorrections().isEmpty());
    // Empty because both paths clean up: confirming removed the count for jon, and dismissing
    // removed the one for sam.
    EXPECT_EQ(stored(countsKey).object(), QJsonObject());
    EXPECT_EQ(stored(replacementsKey).object(), (QJsonObject{{"jon", "john"}, {"teh", "the"}}));
    EXPECT_EQ(events_, (std::vector{Event::correctionLearned, Event::correctionLearned,
                                    Event::correctionConfirmed, Event::correctionDismissed}));

    // Had the old count of 1 survived, this sighting would make 2 and promote a correction the
    // user had turned down.
    learner->learnFromCorrection("see sam", "see pam");
    EXPECT_EQ(learner->pendingCorrections(), (QList<VocabularyCorrection>{{"sam", "pam", 1, now_}}))
        << "a dismissed correction starts again from nothing";
}

TEST_F(AutoVocabularyLearnerTest, UnreadableDocumentsAreLoggedAndReplaced) {
    // Three kinds of damage: text that is not JSON, a count that is a string, and an array where
    // an object is needed.
    store_->setData(pendingKey, "not json");
    store_->setData(countsKey, R"({"jon->john":"one"})");
    store_->setData(replacementsKey, R"(["jon"])");
    // Set up before the learner exists, so that errors from loading the stored list are caught as
    // well.
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.AutoVocab"));

    const auto learner = makeLearner();
    EXPECT_TRUE(learner->pendingCorrections().isEmpty());
    learner->learnFromCorrection("call jon", "call john");
    // The second sighting reaches the threshold. It works because the first one already replaced
    // the damaged counts, and it is the step that needs the damaged replacements.
    learner->learnFromCorrection("call jon", "call john");

    EXPECT_EQ(stored(replacementsKey).object(), (QJsonObject{{"jon", "john"}}));
    EXPECT_EQ(stored(countsKey).object(), QJsonObject());
    EXPECT_EQ(stored(pendingKey).array(), QJsonArray());

    QStringList errors;
    for (const auto& [type, text] : log.messages()) {
        if (type == QtCriticalMsg) {
            // Keeps the part before the first colon, so the details of the decoding error are not
            // compared.
            errors.append(text.section(u':', 0, 0));
        }
    }
    // One error per document, in the order in which they are needed: the pending list, the counts,
    // then the replacements at promotion. A second error for the same document would mean that it
    // had not been replaced by a readable one.
    EXPECT_EQ(errors, (QStringList{"Failed to decode pending vocabulary corrections",
                                   "Failed to decode vocabulary counts",
                                   "Failed to decode custom replacements"}));
}

} // namespace
} // namespace velmora
