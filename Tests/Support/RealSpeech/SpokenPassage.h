#pragma once

#include "Support/RealSpeech/SpokenSentence.h"

#include <QList>
#include <QString>

#include <optional>

namespace dantrel::test {

// Spoken sentences one after another in one file, the 16 kHz mono 16-bit WAV
// a dictation records (sox joins and resamples espeak-ng's files).
struct SpokenPassage {
    // What was said, sentence after sentence: the reference of the word
    // error rate.
    QString text;
    QString wavPath;
    int sentences = 0;

    // Speaks the sentences in order; nothing, with the reason in error, when
    // it could not.
    static std::optional<SpokenPassage> speak(const QList<SpokenSentence>& sentences,
                                              const QString& wavPath, QString& error);
    // The English dictation sentences in turn, starting over when all have
    // been said, as many whole ones as fit in the duration (at least one),
    // padded with silence to exactly that duration.
    static std::optional<SpokenPassage> fill(double seconds, const QString& wavPath,
                                             QString& error);
};

} // namespace dantrel::test
