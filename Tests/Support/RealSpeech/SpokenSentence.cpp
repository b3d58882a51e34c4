/*
 * Holds the fixed sentences and speaks one by running espeak-ng, which writes the WAV file itself.
 * The tables are built on first use and returned by reference, and speak() blocks until the
 * program has ended.
 */
#include "SpokenSentence.h"

#include <QProcess>

namespace dantrel::test {

const QList<SpokenSentence>& SpokenSentence::englishDictation() {
    // Other code relies on the order: SpokenPassage::fill() takes the sentences from the front and
    // starts over at the end, and the English monologue begins with them. A change here changes
    // those recordings and their reference texts.
    static const QList<SpokenSentence> sentences{
        {QStringLiteral("Please send the quarterly report to Margaret before Friday afternoon."),
         QStringLiteral("en-us"), 150},
        {QStringLiteral("The meeting starts at 10 o'clock, and it should take about 45 minutes."),
         QStringLiteral("en-gb"), 160},
        {QStringLiteral("I would like to order 3 large pizzas and 2 bottles of water."),
         QStringLiteral("en-us+m3"), 170},
        {QStringLiteral("Remember to call the dentist tomorrow. Then pick up the children from "
                        "school."),
         QStringLiteral("en-us+f2"), 145},
        {QStringLiteral("The weather in London was cold and rainy, so we stayed inside all day."),
         QStringLiteral("en-gb+m1"), 155},
    };
    return sentences;
}

const SpokenSentence& SpokenSentence::german() {
    static const SpokenSentence sentence{
        QStringLiteral("Guten Morgen. Ich möchte heute Nachmittag mit meiner Schwester in die "
                       "Stadt fahren."),
        QStringLiteral("de"), 150};
    return sentence;
}

bool SpokenSentence::speak(const QString& wavPath) const {
    QProcess espeak;
    // The arguments go to the program as a list, without a shell, so apostrophes as in "10
    // o'clock" need no quoting.
    espeak.start(QStringLiteral("espeak-ng"),
                 {QStringLiteral("-v"), voice, QStringLiteral("-s"),
                  QString::number(wordsPerMinute), QStringLiteral("-w"), wavPath, text});
    // False covers a program that did not start, one still running after a minute, a crash and an
    // exit code other than 0.
    return espeak.waitForFinished(60'000) && espeak.exitStatus() == QProcess::NormalExit &&
           espeak.exitCode() == 0;
}

} // namespace dantrel::test
