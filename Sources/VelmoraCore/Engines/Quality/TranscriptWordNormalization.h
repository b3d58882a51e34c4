#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The comparison form of transcript words shared by the loop searches and the
// overlap merge: only letters, marks and digits (of every script) count, in
// lower case, so punctuation and letter case never hide a repeat.
namespace velmora::TranscriptWordNormalization {

// The word's letters, marks and digits, lower-cased; empty when it has none.
QString alphanumericLowercased(QStringView word);

// The words of text by the program's one word rule, TranscriptWords::
// normalizedWords: runs of letters, marks and digits, each scalar lower-cased
// alone; every other character separates words ("don't" gives "don" and "t"),
// except that a combining mark right after a separator joins it into the word.
QStringList alphanumericWords(QStringView text);

// The pieces of text between white-space characters (line breaks included),
// empty pieces dropped, each kept as written.
QStringList whitespaceSeparatedTokens(const QString& text);

// True for the 33 lower-case function words ("the", "of", "you", ...) that
// never make a loop on their own.
bool isHighFrequencyWord(const QString& normalizedWord);

} // namespace velmora::TranscriptWordNormalization
