#pragma once

#include "Support/RealSpeech/SpokenSentence.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace dantrel::test {

// Several spoken sentences in one recording, each after a silence of known
// length, so a test knows to the sample where every sentence begins. A
// conversation puts each speaker on a track of their own.
struct SpokenScript {
    struct Line {
        SpokenSentence sentence;
        // Seconds of silence before the sentence.
        double silenceBefore = 2.0;
        // The track the sentence is heard on.
        int speaker = 0;
    };
    QList<Line> lines;

    // About two minutes of English: the dictation sentences and more, in
    // several voices and speeds, with 1.5 to 3 s between sentences.
    static SpokenScript englishMonologue();

    // About a minute of two people taking turns in a meeting, each in
    // several voices, with a silence of 1 to 2 s between turns.
    static SpokenScript englishConversation();

    // The reference of the word error rate: every sentence, in order.
    QString text() const;
    // What one speaker says, in order.
    QString text(int speaker) const;

    // Speaks every line and writes them, silences between, as one WAV file
    // (espeak-ng's 22,050 Hz mono); the second each sentence starts at,
    // nothing when espeak-ng or the file failed.
    std::optional<QList<double>> compose(const QString& wavPath) const;
    // The same with one file per speaker, all of the same length: a
    // speaker's sentences on their own track where everybody hears them,
    // silence on the others.
    std::optional<QList<double>> composeTracks(const QStringList& trackPaths) const;

    // Encodes a WAV file into the container out's extension names (".mp3",
    // ".m4a") with ffmpeg; whether it did.
    static bool encode(const QString& wavPath, const QString& out);
};

} // namespace dantrel::test
