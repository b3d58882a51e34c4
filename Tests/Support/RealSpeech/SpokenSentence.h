#pragma once

#include <QList>
#include <QString>

namespace dantrel::test {

// A sentence espeak-ng speaks for the real-speech tests: its words as a
// careful transcriber writes them (the reference of the word error rate),
// the voice and the speed in words per minute.
struct SpokenSentence {
    QString text;
    QString voice;
    int wordsPerMinute = 160;

    // English dictation: several voices and speeds, numbers, names and pauses
    // a writer would punctuate.
    static const QList<SpokenSentence>& englishDictation();
    // A sentence in German, for the multilingual model.
    static const SpokenSentence& german();

    // Writes the spoken sentence as a WAV file (espeak-ng's 22,050 Hz mono);
    // whether it did.
    bool speak(const QString& wavPath) const;
};

} // namespace dantrel::test
