/*
 * Finds participants, action items and topics by fixed word lists and capital letters, keeping no
 * state between calls. Action items are gathered from the summary first and the transcript second,
 * and the text of each is searched for an assignee and a deadline. Topics are found by cutting
 * lines into runs of capitalised words, counting equal runs in a PhraseTally and reporting the
 * most frequent. Tables matched against lower-cased text hold lower-case entries; the two matched
 * as written hold capitals.
 */
#include "MeetingEntityHeuristics.h"

#include "VelmoraCore/Meetings/MeetingTextRules.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace velmora::MeetingEntityHeuristics {
namespace {

using UnicodeTextSupport::graphemeCount;

constexpr std::array<QStringView, 4> assigneeVerbs{u"will", u"to", u"should", u"needs"};
// Compared as written, since the candidate has already been found to start with a capital. "I"
// needs no entry because it is shorter than minimumWordLength.
constexpr std::array<QStringView, 9> wordsNeverAssignee{u"The", u"This", u"That", u"We", u"They",
                                                        u"It",  u"And",  u"But",  u"Or"};
// Order matters when a text holds several phrases, since the first entry that matches wins
// wherever it stands in the text: "next monday or by friday" gives "By Friday".
constexpr std::array<QStringView, 16> deadlinePhrases{
    u"by friday",    u"by monday",      u"by tuesday",    u"by wednesday",
    u"by thursday",  u"by end of week", u"by end of day", u"by eod",
    u"by eow",       u"by next week",   u"by tomorrow",   u"next sprint",
    u"end of month", u"this week",      u"this friday",   u"next monday",
};
constexpr std::array<QStringView, 7> topicConnectors{u"of", u"the", u"and", u"for",
                                                     u"in", u"to",  u"a"};
// "The" is itself a capitalised word, so "The Meeting" forms a run and has to be filtered out by
// name.
constexpr std::array<QStringView, 5> topicsNeverReported{
    u"The Meeting", u"This Meeting", u"Last Week", u"Next Week", u"Action Items"};

constexpr qsizetype nearDuplicatePrefixLength = 30;
constexpr qsizetype minimumWordLength = 2;
constexpr qsizetype minimumTopicLength = 4;
constexpr qsizetype longestTopicWords = 4;
constexpr qsizetype mostTopics = 8;

template <std::size_t N>
bool isOneOf(QStringView word, const std::array<QStringView, N>& table) {
    return std::find(table.begin(), table.end(), word) != table.end();
}

bool startsWithCapital(QStringView word) {
    const char32_t first = UnicodeTextSupport::firstScalar(word);
    return UnicodeTextSupport::isLetter(first) && UnicodeTextSupport::isUppercase(first);
}

// A capitalised word of at least two characters.
bool isNameLike(QStringView word) {
    return startsWithCapital(word) && graphemeCount(word) >= minimumWordLength;
}

// Each space-separated word with its first letter upper case, the rest lower
// case.
QString capitalizingWords(QStringView phrase) {
    QStringList words;
    for (const QString& word : MeetingTextRules::words(phrase.toString())) {
        const QStringView first = UnicodeTextSupport::firstGrapheme(word);
        words.append(UnicodeTextSupport::uppercased(first) +
                     UnicodeTextSupport::lowercased(QStringView(word).sliced(first.size())));
    }
    return words.join(u' ');
}

// text without punctuation and white space at either end.
QString trimmingPunctuation(QStringView text) {
    const auto isTrimmed = [](char32_t scalar) {
        return UnicodeTextSupport::isPunctuation(scalar) ||
               UnicodeTextSupport::isWhitespace(scalar);
    };
    // Characters above U+FFFF take two UTF-16 units; removing just one would leave half a
    // surrogate pair in the text.
    const auto scalarLength = [](char32_t scalar) -> qsizetype {
        return scalar > 0xFFFF ? 2 : 1;
    };
    while (!text.isEmpty() && isTrimmed(UnicodeTextSupport::firstScalar(text))) {
        text = text.sliced(scalarLength(UnicodeTextSupport::firstScalar(text)));
    }
    while (!text.isEmpty() && isTrimmed(UnicodeTextSupport::lastScalar(text))) {
        text.chop(scalarLength(UnicodeTextSupport::lastScalar(text)));
    }
    return text.toString();
}

// The whole text when shorter than the near-duplicate prefix.
QStringView nearDuplicatePrefix(const QString& text) {
    return UnicodeTextSupport::graphemePrefix(text, nearDuplicatePrefixLength);
}

// Tests both directions because either text may be the longer one. The item "Send the budget to
// Tovin" has 24 characters, so it is compared whole, and the line "please send the budget to tovin
// today" holds it and counts as a duplicate. Neither text may be empty, as an empty prefix is
// found in every string.
bool isNearDuplicate(const QString& lowered, const QList<MeetingActionItem>& items) {
    return std::any_of(items.begin(), items.end(), [&](const MeetingActionItem& item) {
        const QString itemText = UnicodeTextSupport::lowercased(item.text);
        return lowered.contains(nearDuplicatePrefix(itemText)) ||
               itemText.contains(nearDuplicatePrefix(lowered));
    });
}

MeetingActionItem actionItem(const QString& text, const QUuid& meetingID) {
    const AssigneeAndDeadline parsed = parseAssigneeAndDeadline(text);
    return MeetingActionItem{
        .id = QUuid::createUuid(),
        .text = text,
        .assigneeName = parsed.assignee,
        .deadline = parsed.deadline,
        .status = ActionItemStatus::open,
        .sourceMeetingID = meetingID,
        .createdAt = QDateTime::currentDateTimeUtc(),
    };
}

bool makesCommitment(const QString& lowered) {
    // The phrases are lower case, so the text must be too. The space after "please" keeps
    // "pleased" from matching.
    return MeetingTextRules::containsAny(lowered,
                                         {u"i'll", u"i will", u"let me", u"we should", u"can you",
                                          u"please ", u"make sure to", u"don't forget"});
}

// Phrases with their counts, in order of first appearance.
class PhraseTally {
public:
    void count(const QString& phrase) {
        // A linear search over a vector keeps the entries in order of first appearance, which
        // ranked() relies on for ties.
        const auto found = std::find_if(tally_.begin(), tally_.end(),
                                        [&](const auto& entry) { return entry.first == phrase; });
        if (found == tally_.end()) {
            tally_.emplace_back(phrase, 1);
        } else {
            ++found->second;
        }
    }

    // Most frequent first; equal counts keep their first appearance order.
    QStringList ranked() const {
        // Sorts a copy, leaving tally_ in its own order. The sort must be stable: counts of A 1, B
        // 3, C 1 give B, A, C, while std::sort could swap A and C.
        std::vector<std::pair<QString, int>> sorted = tally_;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        QStringList phrases;
        for (const auto& entry : sorted) {
            phrases.append(entry.first);
        }
        return phrases;
    }

private:
    std::vector<std::pair<QString, int>> tally_;
};

// Counts the capitalised runs of one line's words.
void tallyCapitalisedRuns(const QStringList& words, PhraseTally& tally) {
    qsizetype index = 0;
    while (index < words.size()) {
        if (!isNameLike(words.at(index))) {
            ++index;
            continue;
        }
        QStringList phrase{words.at(index)};
        qsizetype next = index + 1;
        while (next < words.size() && phrase.size() < longestTopicWords) {
            const QString& word = words.at(next);
            // A connecting word is taken only with a capital after it, so "Head of Product" stays
            // whole and "Orion for now" stops at "Orion". The bounds test must come before
            // words.at(next + 1).
            const bool joinsNextName =
                isOneOf(QStringView(UnicodeTextSupport::lowercased(word)), topicConnectors) &&
                next + 1 < words.size() && startsWithCapital(words.at(next + 1));
            if (!isNameLike(word) && !joinsNextName) {
                break;
            }
            phrase.append(word);
            ++next;
        }
        // Moves past the entire run so that its tail is not counted again. Of five capitalised
        // words in a row, the first four form one phrase and the fifth, left alone, is dropped.
        index = next;
        if (phrase.size() < 2) {
            continue;
        }
        // Trimming before the count lets "Orion Beta" and "Orion Beta." share one entry;
        // punctuation inside the run stays.
        const QString trimmed = trimmingPunctuation(phrase.join(u' '));
        if (graphemeCount(trimmed) >= minimumTopicLength) {
            tally.count(trimmed);
        }
    }
}

} // namespace

QList<MeetingParticipant>
extractParticipantsHeuristic(const QList<MeetingTranscriptArtifact>& artifacts) {
    QList<MeetingParticipant> participants;
    QSet<QString> seen;
    for (const MeetingTranscriptArtifact& artifact : artifacts) {
        const QString normalized = MeetingParticipant::normalize(artifact.sourceLabel);
        if (normalized.isEmpty() || seen.contains(normalized)) {
            continue;
        }
        // The first artifact with a given normalized label decides the stored spelling and whether
        // the participant is the user; later ones are skipped.
        seen.insert(normalized);
        participants.append(
            MeetingParticipant::make(QUuid::createUuid(), artifact.sourceLabel, std::nullopt,
                                     artifact.sourceRole == MeetingTranscriptSourceRole::you));
    }
    return participants;
}

AssigneeAndDeadline parseAssigneeAndDeadline(const QString& text) {
    AssigneeAndDeadline result;
    const QStringList words = MeetingTextRules::words(text);
    // Stops one word early because each step looks at the word after. In "We need Tovin to send
    // notes by Friday", "We" is followed by "need" and fails, "Tovin" is followed by "to" and is
    // taken, and the deadline becomes "By Friday".
    for (qsizetype index = 0; index + 1 < words.size(); ++index) {
        const QString& candidate = words.at(index);
        if (isOneOf(QStringView(UnicodeTextSupport::lowercased(words.at(index + 1))),
                    assigneeVerbs) &&
            isNameLike(candidate) && !isOneOf(QStringView(candidate), wordsNeverAssignee)) {
            result.assignee = candidate;
            break;
        }
    }
    const QString lowered = UnicodeTextSupport::lowercased(text);
    for (const QStringView phrase : deadlinePhrases) {
        if (lowered.contains(phrase)) {
            result.deadline = capitalizingWords(phrase);
            break;
        }
    }
    return result;
}

// Summary items go in first, so a transcript line saying the same thing is the one dropped. Among
// themselves, summary items are compared only for equal lower-cased text, not for near-duplicates.
QList<MeetingActionItem> extractActionItemsHeuristic(const QString& transcript,
                                                     const QStringList& summaryActionItems,
                                                     const QUuid& meetingID) {
    QList<MeetingActionItem> items;
    QSet<QString> taken;
    for (const QString& summaryItem : summaryActionItems) {
        const QString trimmed = summaryItem.trimmed();
        const QString lowered = UnicodeTextSupport::lowercased(trimmed);
        if (trimmed.isEmpty() || taken.contains(lowered)) {
            continue;
        }
        taken.insert(lowered);
        items.append(actionItem(trimmed, meetingID));
    }
    for (const QString& rawLine : MeetingTextRules::lines(transcript)) {
        // The label is removed before any comparison, so the same sentence under two one-word
        // labels counts once.
        const QString line = MeetingTextRules::withoutSpeakerLabel(rawLine);
        const QString lowered = UnicodeTextSupport::lowercased(line);
        if (!makesCommitment(lowered) || taken.contains(lowered) ||
            isNearDuplicate(lowered, items)) {
            continue;
        }
        taken.insert(lowered);
        items.append(actionItem(line, meetingID));
    }
    return items;
}

QList<MeetingTopic> extractTopicsHeuristic(const QString& transcript,
                                           const std::optional<QString>& summaryText) {
    PhraseTally tally;
    for (const QString& line : MeetingTextRules::lines(summaryText.value_or(transcript))) {
        tallyCapitalisedRuns(MeetingTextRules::words(line), tally);
    }
    QList<MeetingTopic> topics;
    for (const QString& phrase : tally.ranked()) {
        // Filtered phrases take no place among the eight, because the size grows only when a topic
        // is appended.
        if (topics.size() == mostTopics) {
            break;
        }
        if (!isOneOf(QStringView(phrase), topicsNeverReported)) {
            topics.append(MeetingTopic::make(QUuid::createUuid(), phrase));
        }
    }
    return topics;
}

} // namespace velmora::MeetingEntityHeuristics
