#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace dantrel::test {

// The Parakeet reference (Tests/RealSpeech/parakeet_reference.py): the
// model-definition library's own TDT model on the publisher's checkpoint,
// greedy, as its model card runs it.
struct ParakeetReference {
    struct Token {
        std::int64_t id = 0;
        QString piece;
        // The 80 ms encoder frame it was emitted at, and its predicted
        // length in frames.
        std::int64_t frame = 0;
        std::int64_t frames = 0;
    };
    struct Transcript {
        QString text;
        double duration = 0;
        QList<Token> tokens;
    };

    // Each 16 kHz mono WAV file decoded alone, in one process (the model
    // loads once); nothing, with the reason in error, when it could not run.
    // A transcript is kept in the test cache under the digest of the audio,
    // the checkpoint's revision and the script, and only audio without one
    // is decoded.
    // The threads the reference decodes on here: its greedy loop runs small
    // operations one token at a time, and past a few threads they spend
    // their time waiting for each other (a decode of seconds takes minutes
    // on a busy machine).
    static int threadsForThisMachine();

    static std::optional<QList<Transcript>> transcribe(const QStringList& wavFiles, int threads,
                                                       QString& error);
};

} // namespace dantrel::test
