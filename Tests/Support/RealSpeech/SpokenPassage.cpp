/*
 * Speaks sentences into numbered files in a temporary folder and joins them with sox into one
 * recording. Both ways in fill a SpokenFiles with add() and finish with join(): speak() takes the
 * sentences it is given, while fill() draws from the dictation table until the duration is used
 * up. The files and their texts are kept in step, so the passage's text names just the sentences
 * in the recording.
 */
#include "SpokenPassage.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace dantrel::test {
namespace {

// Returns the tool's trimmed standard output. There is no separate wait for the start:
// waitForFinished is also false when the program could not be launched, and the reason after
// "failed:" is then empty.
std::optional<QString> runTool(const QString& program, const QStringList& arguments,
                               QString& error) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        error = program + QStringLiteral(" failed: ") +
                QString::fromUtf8(process.readAllStandardError()).trimmed();
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The sentences' files in one folder, with what they say and last.
class SpokenFiles {
public:
    // The sentence's file and its seconds; none, with the reason, when
    // espeak-ng or soxi failed.
    std::optional<double> add(const SpokenSentence& sentence, QString& error) {
        // The count of files so far is the name, so the first sentence is 0.wav and the next
        // 1.wav.
        const QString file =
            folder_.filePath(QString::number(files_.size()) + QStringLiteral(".wav"));
        if (!sentence.speak(file)) {
            error = QStringLiteral("espeak-ng could not speak: ") + sentence.text;
            return std::nullopt;
        }
        // soxi -D prints the file's duration in seconds.
        const std::optional<QString> seconds =
            runTool(QStringLiteral("soxi"), {QStringLiteral("-D"), file}, error);
        if (!seconds) {
            return std::nullopt;
        }
        // Both lists grow only after speaking and measuring have worked, so a failed sentence
        // leaves neither a file nor a text behind.
        files_ << file;
        texts_ << sentence.text;
        return seconds->toDouble();
    }
    // Takes the sentence out of the join and out of the reference text together. Its file stays in
    // the folder until that is deleted. The lists must not be empty.
    void dropLast() {
        files_.removeLast();
        texts_.removeLast();
    }

    // Joins the files into wavPath; paddedSeconds, when given, pads with
    // silence and cuts to exactly that length.
    std::optional<SpokenPassage> join(const QString& wavPath, std::optional<double> paddedSeconds,
                                      QString& error) const {
        QStringList arguments = files_;
        // sox reads options as belonging to the file named after them, so rate, channels and bits
        // stand right before the output path, and effects follow it.
        arguments << QStringLiteral("-r") << QStringLiteral("16000") << QStringLiteral("-c")
                  << QStringLiteral("1") << QStringLiteral("-b") << QStringLiteral("16") << wavPath;
        // Padding by the full length first makes the audio long enough whatever it holds, and the
        // trim then cuts it. For 30 s, speech of 12.3 s grows to 42.3 s and is cut to 30.
        if (paddedSeconds) {
            const QString length = QString::number(*paddedSeconds, 'f', 3);
            arguments << QStringLiteral("pad") << QStringLiteral("0") << length
                      << QStringLiteral("trim") << QStringLiteral("0") << length;
        }
        if (!runTool(QStringLiteral("sox"), arguments, error)) {
            return std::nullopt;
        }
        return SpokenPassage{texts_.join(u' '), wavPath, int(files_.size())};
    }

private:
    // Deleted with this object, so join() has to run while it is alive.
    QTemporaryDir folder_;
    QStringList files_;
    QStringList texts_;
};

} // namespace

std::optional<SpokenPassage> SpokenPassage::speak(const QList<SpokenSentence>& sentences,
                                                  const QString& wavPath, QString& error) {
    SpokenFiles files;
    for (const SpokenSentence& sentence : sentences) {
        if (!files.add(sentence, error)) {
            return std::nullopt;
        }
    }
    return files.join(wavPath, std::nullopt, error);
}

std::optional<SpokenPassage> SpokenPassage::fill(double seconds, const QString& wavPath,
                                                 QString& error) {
    const QList<SpokenSentence>& table = SpokenSentence::englishDictation();
    SpokenFiles files;
    double total = 0;
    for (qsizetype index = 0;; ++index) {
        // The index wraps around the table: with five sentences, index 5 speaks the first one
        // again.
        const std::optional<double> added = files.add(table.at(index % table.size()), error);
        if (!added) {
            return std::nullopt;
        }
        total += *added;
        // The sentence that crosses the limit is dropped and the loop ends, without trying a
        // shorter one. With 10 s and sentences of 4 s the total goes 4, 8, 12, and two remain. A
        // total of exactly the limit is kept.
        if (total > seconds) {
            // A first sentence that is already too long stays, so the passage is never empty. The
            // trim in join() then cuts its end off, while the text still holds all its words.
            if (index > 0) {
                files.dropLast();
            }
            break;
        }
    }
    return files.join(wavPath, seconds, error);
}

} // namespace dantrel::test
