#pragma once

#include <QString>
#include <QStringList>

namespace dantrel::test {

// What the real-speech tests use, kept once per machine outside the clone:
// the folder DANTREL_TEST_CACHE names (scripts/with-test-services.sh sets
// it), else ~/.cache/dantrel-tests. The suite's two setup tests fill it:
// RealSpeechRuntime (Tests/RealSpeech/prepare_real_speech.py: the Python
// environment of the reference recognizers and the word error rate, the
// hub's Whisper models and their faster-whisper folders) and
// RealSpeechWeights (the whisper.cpp files, through the program's own
// download first). The Parakeet tests have two more: ParakeetReferenceRuntime
// (Tests/RealSpeech/prepare_parakeet_reference.py: the reference's own
// environment and the publisher's checkpoint) and ParakeetModelFolder (the
// program's model folder, through its own download).
class RealSpeechCache {
public:
    static QString folder();
    // <folder>/whisper/<id>.bin: the whisper.cpp file of a catalogue id
    // ("ggml-base.en").
    static QString whisperModel(const QString& id);
    // <folder>/faster-whisper/<size>: the peer's model folder ("base.en").
    static QString fasterWhisperModel(const QString& size);
    // The environment's interpreter.
    static QString python();
    // A script of Tests/RealSpeech in the sources.
    static QString script(const QString& name);
    // whisper.cpp's own command-line program, built from the pinned sources.
    static QString whisperCli();
    // The local folder of a hub repository's snapshot ("openai/whisper-base"),
    // empty when the setup has not fetched it.
    static QString hubSnapshot(const QString& repository);
    // The Parakeet reference's interpreter, in an environment of its own.
    static QString parakeetPython();
    // The local folder of the publisher's Parakeet v3 checkpoint, empty when
    // the setup has not fetched it.
    static QString parakeetCheckpoint();
    // <folder>/kestrune/Models: the models root the program's Parakeet
    // model folder (parakeet-tdt-0.6b-v3) is made in.
    static QString parakeetModelsRoot();
    // Empty when every path exists; else one line naming the first missing
    // one and the setup that makes it.
    static QString missing(const QStringList& paths);
};

} // namespace dantrel::test

// Fails the test, with the line that says what is missing, unless every
// path exists.
#define ASSERT_REAL_SPEECH_READY(...)                                                              \
    do {                                                                                           \
        const QString realSpeechMissing =                                                          \
            ::dantrel::test::RealSpeechCache::missing(QStringList{__VA_ARGS__});                   \
        ASSERT_TRUE(realSpeechMissing.isEmpty()) << realSpeechMissing.toStdString();               \
    } while (false)
