#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>

// The text rules the meeting summaries and entity heuristics share: what a
// line, a word and a speaker label are, and how white space is tidied.
namespace velmora::MeetingTextRules {

// The summary of a meeting whose transcript offers nothing to summarise.
inline const QString capturedSummary = QStringLiteral("Meeting transcript captured.");

// The pieces of text between newline characters (line feed, vertical tab,
// form feed, carriage return, next line U+0085, line separator U+2028,
// paragraph separator U+2029; a carriage return and line feed pair is one
// break), empty pieces dropped, each kept as it is (not trimmed).
QStringList lines(const QString& text);

// The pieces of text between spaces (U+0020 only), empty pieces dropped;
// punctuation stays attached.
QStringList words(const QString& text);

// text with every run of white space (the "\s" of regular expressions)
// replaced by one space, then trimmed of white space and line breaks.
QString collapsingWhitespace(const QString& text);

// line trimmed of white space and line breaks; when it contains ":" and the
// text before the first ":" holds no space, the text after that ":", trimmed
// again. "You: hi" gives "hi"; "Speaker 2: hi" and "At 10:30 we met" stay.
QString withoutSpeakerLabel(const QString& line);

// The first two lines (or the only one) joined by a space and trimmed;
// capturedSummary when that leaves nothing.
QString openingSummary(const QStringList& lines);

// True when text contains one of the needles (plain, case-sensitive
// substring search).
bool containsAny(const QString& text, std::initializer_list<QStringView> needles);

} // namespace velmora::MeetingTextRules
