#pragma once

#include "Support/RealSpeech/SpokenSentence.h"

#include <QString>
#include <QStringList>

namespace dantrel::test {

// The file a dictation hands to its engine: a WAVE file of 32-bit float
// samples, one channel, 16,000 Hz, as the recorder writes it. Spoken takes
// are espeak-ng's speech converted by sox; other takes are made by sox alone
// in its repeatable mode, so the same call writes the same samples on every
// machine. Each function tells whether the file was written.
class DictationTake {
public:
    static bool spoken(const SpokenSentence& sentence, const QString& wavPath);
    // sox's generator effects ("synth 3 pinknoise vol 0.1", "trim 0 3" for
    // digital silence) applied to a null input at the take's format.
    static bool generated(const QStringList& effects, const QString& wavPath);
    // The take at source with sox's effects applied ("gain -n -40").
    static bool processed(const QString& source, const QStringList& effects,
                          const QString& wavPath);
    // The takes at sources played together, cut to the first one's length.
    static bool mixed(const QStringList& sources, const QString& wavPath);
};

} // namespace dantrel::test
