// The measure the dictation takes prove their recordings faithful with: a
// take made of the spoken file the way a sound server and a resampler pass
// it on is faithful, and each way a capture can lose the sound is caught.
#include "Support/CommandRunner.h"
#include "Support/RealSpeech/CaptureFidelity.h"
#include "Support/RealSpeech/SpokenSentence.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dantrel::test {
namespace {

struct RecordingCase {
    // Also names the recording's file, so it must differ from case to case and hold no slash.
    const char* name;
    // sox's output options and effects, with %1 the original's length in
    // seconds.
    QStringList output;
    // Run in order on the joined inputs, after which sox writes the file in the output format.
    QStringList effects;
    // A part of a fault it must show; none for a faithful recording.
    const char* fault;
    // Whether a start sound comes before the sentence.
    bool afterAStartSound = false;
};

TEST(CaptureFidelityTest, AFaithfulRecordingPassesAndEachLossIsCaught) {
    const QTemporaryDir folder;
    const QString original = folder.filePath(QStringLiteral("original.wav"));
    ASSERT_TRUE(SpokenSentence::englishDictation().at(0).speak(original));
    // With -D, soxi prints only the duration in seconds.
    const CommandResult length =
        runCommand(QStringLiteral("soxi"), {QStringLiteral("-D"), original});
    ASSERT_EQ(length.exitCode, 0) << length.standardError.toStdString();
    const double seconds = length.standardOutput.trimmed().toDouble();
    // Text that is no number converts to 0 and stops here too. The length must also leave room for
    // the cut from 1.0 to 1.3 s.
    ASSERT_GT(seconds, 1.0);
    // For a sentence of 3.5 s this is "0.35".
    const QString tenth = QString::number(seconds / 10.0);
    const QString startSound = folder.filePath(QStringLiteral("start-sound.wav"));
    // A tone of 0.3 s followed by 0.3 s of silence, mono at 22050 Hz like the speech, since sox
    // joins only inputs of one format.
    const CommandResult tone =
        runCommand(QStringLiteral("sox"), {"-n", "-r", "22050", "-c", "1", startSound, "synth",
                                           "0.3", "sine", "2000", "vol", "0.5", "pad", "0", "0.3"});
    ASSERT_EQ(tone.exitCode, 0) << tone.standardError.toStdString();

    const QStringList engineFormat{"-e", "floating-point", "-b", "32", "-c", "1", "-r", "16000"};
    // Silence of 0.6 s before and 0.5 s after, so the speech does not start where the original
    // does and the measure has to find it.
    const QStringList padded{"pad", "0.6", "0.5"};
    // The speed of 1.088 is 48000 / 44100. The trim with three positions keeps 0 to 1.0 s, drops
    // up to 1.3 s and keeps the rest. When the last tenth is cut, no silence is added at the end,
    // because trim would then take that instead of speech.
    const RecordingCase cases[] = {
        {"through a server at 48 kHz, a third of a sample late and quieter", engineFormat,
         QStringList{"rate", "-q", "48000", "pad", "1s", "vol", "0.9", "rate", "16000"} + padded,
         nullptr},
        {"kept at the file's own rate", QStringList{"-e", "floating-point", "-b", "32", "-c", "1"},
         padded, "Hz"},
        {"kept in stereo, one channel silent",
         QStringList{"-e", "floating-point", "-b", "32", "-r", "16000"},
         QStringList{"remix", "1", "0"} + padded, "channels"},
        {"one channel of two lost in the downmix", engineFormat, QStringList{"vol", "0.5"} + padded,
         "level"},
        {"taken at 44.1 kHz as if it were 48 kHz", engineFormat,
         QStringList{"speed", "1.088"} + padded, "signal-to-noise"},
        {"a stretch lost in the middle", engineFormat,
         QStringList{"trim", "0", "=1.0", "=1.3"} + padded, "signal-to-noise"},
        {"amplified into clipping", engineFormat, QStringList{"vol", "4"} + padded, "clip"},
        {"the last tenth cut off", engineFormat,
         QStringList{"pad", "0.6", "0", "trim", "0", "-" + tenth}, "last"},
        {"the first tenth cut off", engineFormat, QStringList{"trim", tenth, "pad", "0", "0.5"},
         "first"},
        {"a start sound before the sentence", engineFormat, padded, "outside", true},
    };
    for (const RecordingCase& recording : cases) {
        SCOPED_TRACE(recording.name);
        const QString file = folder.filePath(QString::fromUtf8(recording.name) + ".wav");
        // Given two inputs, sox plays them one after the other into the one output.
        const QStringList inputs =
            recording.afterAStartSound ? QStringList{startSound, original} : QStringList{original};
        const CommandResult made =
            runCommand(QStringLiteral("sox"),
                       inputs + recording.output + QStringList{file} + recording.effects);
        ASSERT_EQ(made.exitCode, 0) << made.standardError.toStdString();
        QString error;
        const std::optional<CaptureFidelity> fidelity =
            CaptureFidelity::measure(file, original, error);
        // A measurement that could not be made is an error of its own, not a fault of the
        // recording.
        ASSERT_TRUE(fidelity) << error.toStdString();
        const QStringList faults = fidelity->faults();
        if (recording.fault == nullptr) {
            EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        } else {
            // Only the expected fault is looked for, as one loss may well show in several
            // measures.
            EXPECT_TRUE(faults.join(u'\n').contains(QLatin1StringView(recording.fault)))
                << fidelity->summary().toStdString();
        }
        // Printed for passing cases too, so the log shows how far each one lies from the limits.
        std::printf("%-48s %s\n", recording.name, qUtf8Printable(fidelity->summary()));
    }
}

} // namespace
} // namespace dantrel::test
