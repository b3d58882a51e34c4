/*
 * Checks the functions that pull participants, assignees, deadlines, action items and topics out
 * of meeting text by word rules alone. The tests feed hand-written artifacts, transcripts and
 * summary items in and compare the ordered results, so the order of the output is part of what is
 * checked. Most tests are tables whose rows pin one wording rule apiece, with the row's label
 * traced on failure. The helpers at the top build input artifacts and reduce topics to their
 * names. No state is shared between the tests.
 */
#include "VelmoraCore/Meetings/Summaries/MeetingEntityHeuristics.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

using namespace MeetingEntityHeuristics;

// The text is the same for any label and role, so differences between the extracted participants
// can come from those two arguments alone.
MeetingTranscriptArtifact source(const QString& label, MeetingTranscriptSourceRole role) {
    MeetingTranscriptArtifact artifact;
    artifact.id = QUuid::createUuid();
    artifact.sourceLabel = label;
    artifact.sourceRole = role;
    artifact.text = QStringLiteral("Hello");
    return artifact;
}

// Keeps the order of the topics, so comparing the lists also checks the ranking.
QStringList topicNames(const QList<MeetingTopic>& topics) {
    QStringList names;
    for (const MeetingTopic& topic : topics) {
        names.append(topic.name);
    }
    return names;
}

// Five sources give two people. The second label trims, collapses and lower-cases to "maria
// lopez", the same key as the first, while the null label and the blank one have no name left and
// are dropped.
TEST(MeetingEntityHeuristicsTest, ParticipantsAreTheDistinctNormalizedSourceLabels) {
    const QList<MeetingParticipant> participants = extractParticipantsHeuristic({
        source(QStringLiteral("Maria Lopez"), MeetingTranscriptSourceRole::remoteSystem),
        source(QStringLiteral(" maria \t LOPEZ "), MeetingTranscriptSourceRole::you),
        source(QString(), MeetingTranscriptSourceRole::you),
        source(QStringLiteral("  "), MeetingTranscriptSourceRole::unknown),
        source(QStringLiteral("You"), MeetingTranscriptSourceRole::you),
    });
    ASSERT_EQ(participants.size(), 2);
    EXPECT_EQ(participants[0].name, "Maria Lopez");
    EXPECT_EQ(participants[0].normalizedName, "maria lopez");
    // The repeated label carries the role you, yet Maria is not the user: the first artifact with
    // a given normalized name decides the entry, and later ones do not update it.
    EXPECT_FALSE(participants[0].isUser);
    EXPECT_EQ(participants[0].role, std::nullopt);
    EXPECT_EQ(participants[1].name, "You");
    EXPECT_TRUE(participants[1].isUser);
    EXPECT_NE(participants[0].id, participants[1].id);
}

// An assignee is a capitalised word of at least two letters directly followed by one of the
// expected verbs. A deadline is a phrase from a fixed list, found anywhere in the lower-cased text
// and returned with capitalised words.
TEST(MeetingEntityHeuristicsTest, AssigneeAndDeadlineFollowTheWordTables) {
    struct WordingCase {
        std::string label;
        QString text;
        std::optional<QString> assignee;
        std::optional<QString> deadline;
    };
    // The first row holds "this week" before "by friday" and still gives "By Friday", so the
    // position in the table counts and not the position in the text. In "Lunch Nearby tomorrow"
    // the match starts inside "Nearby", because phrases are not tied to word boundaries. "They" is
    // skipped as a stop word, but "THE" differs from it in case and therefore passes as a name.
    const WordingCase cases[] = {
        {"table order decides the deadline", "Maria will send it this week by friday", "Maria",
         "By Friday"},
        {"we is never the assignee", "We will ship it", std::nullopt, std::nullopt},
        {"a lower-case word is no name", "maria will send it", std::nullopt, std::nullopt},
        {"a one-letter word is no name", "I will send it", std::nullopt, std::nullopt},
        {"the verb must match exactly", "Maria will, maybe, send it", std::nullopt, std::nullopt},
        {"the verb is compared in lower case", "Ola NEEDS the report by end of month", "Ola",
         "End Of Month"},
        {"the first candidate wins, punctuation kept", "Ask Lee! to check, Bo should too", "Lee!",
         std::nullopt},
        {"stop words are matched with their case", "They will go and THE will", "THE",
         std::nullopt},
        {"a capital beyond ASCII", "Élodie should check by eod", "Élodie", "By Eod"},
        {"a last word has no verb after it", "send it to Maria", std::nullopt, std::nullopt},
        {"later table entries", "next monday or this friday", std::nullopt, "This Friday"},
        {"a phrase inside a word", "Lunch Nearby tomorrow", std::nullopt, "By Tomorrow"},
        {"no words", "", std::nullopt, std::nullopt},
    };
    for (const WordingCase& entry : cases) {
        SCOPED_TRACE(entry.label);
        EXPECT_EQ(parseAssigneeAndDeadline(entry.text),
                  (AssigneeAndDeadline{entry.assignee, entry.deadline}));
    }
}

// Summary items come first and keep their order; transcript lines that sound like a commitment
// follow, unless they nearly repeat an item already taken.
TEST(MeetingEntityHeuristicsTest, ActionItemsComeFromTheSummaryThenFromCommitments) {
    const QUuid meetingID = QUuid::createUuid();
    // Taken just before and after the call, so the creation times can be checked against a range
    // without a fixed clock.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    // The five summary items shrink to three: one is trimmed, its upper-case twin is a duplicate
    // and the null one is dropped. The lines about the deck and the roadmap repeat summary items
    // and add nothing, and a bare "Please" is no commitment. "Maria:" is cut off as a label, but
    // "Speaker 2:" has a space in it and stays. The two spellings of the retro line end as one
    // item with the straight apostrophe.
    const QList<MeetingActionItem> items = extractActionItemsHeuristic(
        QStringLiteral("You: I'll send the deck tomorrow\n"
                       "Maria: please review the budget by friday\n"
                       "Speaker 2: we should call Ola\n"
                       "Bo: Please\n"
                       "Let me check the numbers\n"
                       "LET ME CHECK THE NUMBERS\n"
                       "Kim: I'll prepare the quarterly roadmap review soon\n"
                       "Don\u2019t forget the retro\n"
                       "Don't forget the retro\n"
                       "Can you see the next slide"),
        {QStringLiteral("  Send the deck  "), QStringLiteral("SEND THE DECK"), QString(),
         QStringLiteral("Prepare the quarterly roadmap review for leadership"),
         QStringLiteral("Ola will fix the build by eow")},
        meetingID);
    const QDateTime after = QDateTime::currentDateTimeUtc();

    struct Expected {
        QString text;
        std::optional<QString> assignee;
        std::optional<QString> deadline;
    };
    const Expected expected[] = {
        {"Send the deck", std::nullopt, std::nullopt},
        {"Prepare the quarterly roadmap review for leadership", std::nullopt, std::nullopt},
        {"Ola will fix the build by eow", "Ola", "By Eow"},
        {"please review the budget by friday", std::nullopt, "By Friday"},
        {"Speaker 2: we should call Ola", std::nullopt, std::nullopt},
        {"Let me check the numbers", std::nullopt, std::nullopt},
        {"Don't forget the retro", std::nullopt, std::nullopt},
        {"Can you see the next slide", std::nullopt, std::nullopt},
    };
    // Must stop the test on a mismatch, since the loop uses the index of the result to read the
    // expected array.
    ASSERT_EQ(items.size(), std::size(expected));
    for (qsizetype index = 0; index < items.size(); ++index) {
        SCOPED_TRACE(items[index].text.toStdString());
        EXPECT_EQ(items[index].text, expected[index].text);
        EXPECT_EQ(items[index].assigneeName, expected[index].assignee);
        EXPECT_EQ(items[index].deadline, expected[index].deadline);
        EXPECT_EQ(items[index].status, ActionItemStatus::open);
        EXPECT_EQ(items[index].sourceMeetingID, meetingID);
        EXPECT_GE(items[index].createdAt, before);
        EXPECT_LE(items[index].createdAt, after);
    }
}

// Two texts count as the same item when the first 30 characters of one, or all of it if shorter,
// occur in the other. The check works in both directions, as the first two cases show: first the
// item's start is found in the line, then the line in the item.
TEST(MeetingEntityHeuristicsTest, NearDuplicatesCompareThirtyCharacterPrefixes) {
    const QUuid meetingID = QUuid::createUuid();
    // The summary item's first 30 characters end inside the line's text.
    EXPECT_EQ(extractActionItemsHeuristic(
                  QStringLiteral("I'll finalize the onboarding checklist today"),
                  {QStringLiteral("finalize the onboarding checklist for new hires")}, meetingID)
                  .size(),
              1);
    // The line's whole text (shorter than 30) sits inside the item's text.
    EXPECT_EQ(extractActionItemsHeuristic(QStringLiteral("I'll do it"),
                                          {QStringLiteral("Yes I'll do it next week")}, meetingID)
                  .size(),
              1);
    // A shorter shared stretch is not enough when both texts are longer.
    EXPECT_EQ(extractActionItemsHeuristic(
                  QStringLiteral("I'll finalize the onboarding checkXX"),
                  {QStringLiteral("finalize the onboarding checklist for new hires")}, meetingID)
                  .size(),
              2);
    // Characters are user-perceived: twelve flags are twelve characters (24
    // code units), so the shared start is shorter than 30.
    const QString flags = QStringLiteral("\U0001F1EB\U0001F1F7").repeated(12);
    // The shared start is 7 characters of "let me ", 12 flags and a space, 20 in all, so the
    // 30-character prefixes reach into the differing words and both items stay. One flag takes
    // four UTF-16 units; cutting after 30 units would end among the flags and wrongly merge the
    // two.
    EXPECT_EQ(extractActionItemsHeuristic(
                  QStringLiteral("let me ") + flags + QStringLiteral(" send it over now"),
                  {QStringLiteral("let me ") + flags + QStringLiteral(" archive everything")},
                  meetingID)
                  .size(),
              2);
}

// A topic is a run of two to four words on one line that starts with a capitalised word. Runs are
// counted, and the higher count comes first.
TEST(MeetingEntityHeuristicsTest, TopicsAreFrequentCapitalisedRuns) {
    struct TopicCase {
        std::string label;
        QString transcript;
        std::optional<QString> summary;
        QStringList expected;
    };
    // A summary that is present replaces the transcript even when it is empty, while std::nullopt
    // lets the transcript be read. "Project Apollo" occurs five times and leads, although "Budget
    // Review", with two, appears first. A connector uses up one of the four words: "Alpha Beta
    // Gamma of" is full, and "Delta" is left alone and dropped.
    const TopicCase cases[] = {
        {"an empty summary hides the transcript", "Project Apollo ships", QString(), {}},
        {"no summary reads the transcript",
         "Project Apollo ships",
         std::nullopt,
         {"Project Apollo"}},
        {"the most frequent first",
         "Budget Review\nProject Apollo\nProject Apollo\nBudget Review\nProject Apollo\n"
         "Project Apollo\nProject Apollo",
         std::nullopt,
         {"Project Apollo", "Budget Review"}},
        {"never the generic phrases",
         "Action Items\nThe Meeting\nLast Week\nNext Week\nRoad Map!!\nAction Items\nThis Meeting",
         std::nullopt,
         {"Road Map"}},
        {"four words at most, then the rest",
         "Alpha Beta Gamma Delta Epsilon Zeta",
         std::nullopt,
         {"Alpha Beta Gamma Delta", "Epsilon Zeta"}},
        {"connectors join capitalised words",
         "Head of Sales met Bank of America and the Bank.\nAlpha Beta Gamma of Delta",
         std::nullopt,
         {"Head of Sales", "Bank of America", "Alpha Beta Gamma of"}},
        {"single capitalised words are no topic",
         "Monday Maria said Hi",
         std::nullopt,
         {"Monday Maria"}},
        {"lines end runs", "Road\nMap, then Ice Cream", std::nullopt, {"Ice Cream"}},
    };
    for (const TopicCase& entry : cases) {
        SCOPED_TRACE(entry.label);
        EXPECT_EQ(topicNames(extractTopicsHeuristic(entry.transcript, entry.summary)),
                  entry.expected);
    }
}

// Ten names compete for eight places. "Ss Tt" is last in the text but occurs twice, so it leads;
// the others tie at one and keep the order of their first appearance, which cuts off "Oo Pp" and
// "Qq Rr".
TEST(MeetingEntityHeuristicsTest, AtMostEightTopicsWithTrimmedLowerCaseNames) {
    QString transcript;
    for (const char* name : {"Aa Bb", "Cc Dd", "Ee Ff", "Gg Hh", "Ii Jj", "Kk Ll", "Mm Nn", "Oo Pp",
                             "Qq Rr", "Ss Tt"}) {
        // The line break ends the run; without it, neighbouring names could join into topics of
        // four words.
        transcript += QString::fromUtf8(name) + QStringLiteral(".\n");
    }
    // The second mention ends in "!" and not ".", so it counts towards the same topic only if the
    // punctuation is stripped first.
    transcript += QStringLiteral("Ss Tt!");
    const QList<MeetingTopic> topics = extractTopicsHeuristic(transcript, std::nullopt);
    ASSERT_EQ(topics.size(), 8);
    EXPECT_EQ(topics[0].name, "Ss Tt");
    EXPECT_EQ(topics[0].normalizedName, "ss tt");
    EXPECT_EQ(topics[1].name, "Aa Bb");
    EXPECT_EQ(topics[7].name, "Mm Nn");
}

} // namespace
} // namespace velmora
