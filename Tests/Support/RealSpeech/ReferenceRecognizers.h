#pragma once

#include "Support/RealSpeech/RecognizedSpeech.h"

#include <QString>

#include <optional>

namespace dantrel::test {

// The recognizers Dantrel is judged against, run on a file as their own
// users run them. Each answers nothing, with the reason in error, when it
// could not run.
class ReferenceRecognizers {
public:
    // whisper.cpp's whisper-cli with the parameters Dantrel's decode uses:
    // greedy unless beamSize > 1, non-speech tokens suppressed (unless
    // asked not to), the given threads, language ("auto": detected) and
    // initial prompt. whisper.cpp's greedy output changes with the number of
    // threads, so a comparison gives the threads the program decodes on;
    // without them whisper-cli is not run.
    struct WhisperCliOptions {
        int threads = 0;
        QString language = QStringLiteral("auto");
        QString initialPrompt;
        int beamSize = 1;
        bool timestamps = true;
        bool suppressNonSpeech = true;
    };
    static std::optional<RecognizedSpeech> whisperCli(const QString& model, const QString& audio,
                                                      const WhisperCliOptions& options,
                                                      QString& error);

    // faster-whisper (Tests/RealSpeech/peer_transcribe.py), greedy, 32-bit
    // floats, on a CTranslate2 model folder; language empty: detected.
    static std::optional<RecognizedSpeech> fasterWhisper(const QString& modelFolder,
                                                         const QString& audio, int threads,
                                                         const QString& language, QString& error);
};

} // namespace dantrel::test
