/*
 * Produces reference transcripts of WAV files by running a Python script, and keeps them in a
 * cache on disk. transcribe() looks every file up first, passes only the misses to a single run of
 * the script, and puts the printed lines back at the positions of their files. Cached and fresh
 * lines then go through the same JSON parsing, and new ones are stored last.
 */
#include "ParakeetReference.h"

#include "Support/RealSpeech/RealSpeechCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QThread>

#include <algorithm>

namespace dantrel::test {

namespace {

// Loading the checkpoint and decoding minutes of speech on a busy machine.
constexpr int referenceTimeLimitMs = 1'800'000;

// Missing or mistyped fields do not fail: they become empty text, 0 or an empty token list.
ParakeetReference::Transcript transcriptOf(const QJsonObject& line) {
    ParakeetReference::Transcript transcript;
    transcript.text = line.value(QStringLiteral("text")).toString();
    transcript.duration = line.value(QStringLiteral("duration")).toDouble();
    for (const QJsonValue& value : line.value(QStringLiteral("tokens")).toArray()) {
        const QJsonObject token = value.toObject();
        transcript.tokens.append({token.value(QStringLiteral("id")).toInteger(),
                                  token.value(QStringLiteral("token")).toString(),
                                  token.value(QStringLiteral("frame")).toInteger(),
                                  token.value(QStringLiteral("frames")).toInteger()});
    }
    return transcript;
}

// An unreadable file and an empty one look the same to callers.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The reference's greedy decode of the same audio by the same checkpoint
// and script is the same transcript, so each is kept in the test cache
// under the digest of all three: a warm machine runs the reference only for
// audio it has not heard.
class TranscriptCache {
public:
    TranscriptCache(const QString& checkpoint, const QString& script)
        : folder_(RealSpeechCache::folder() + QStringLiteral("/parakeet-reference")) {
        // The snapshot folder's name is the checkpoint's revision.
        context_.addData(checkpoint.toUtf8());
        // The script's content is hashed rather than its path, so editing the script gives every
        // file a new key and old entries are no longer found.
        context_.addData(contentsOf(script));
    }

    // Returns an empty path for audio that is empty or cannot be read; read() treats that as a
    // miss and write() skips it.
    QString pathFor(const QString& wavFile) const {
        const QByteArray audio = contentsOf(wavFile);
        if (audio.isEmpty()) {
            return {};
        }
        QCryptographicHash digest(QCryptographicHash::Sha256);
        // The context goes in as a finished digest of fixed length, so its end and the start of
        // the audio cannot run together.
        digest.addData(context_.result());
        digest.addData(audio);
        return folder_ + u'/' + QString::fromLatin1(digest.result().toHex()) +
               QStringLiteral(".json");
    }

    static std::optional<QByteArray> read(const QString& path) {
        if (path.isEmpty() || !QFile::exists(path)) {
            return std::nullopt;
        }
        const QByteArray line = contentsOf(path);
        // A damaged entry counts as a miss, so the file is transcribed again and the entry
        // replaced.
        if (!QJsonDocument::fromJson(line).isObject()) {
            return std::nullopt;
        }
        return line;
    }

    // Failures are silent, since a transcript that is not kept only costs another run later.
    void write(const QString& path, const QByteArray& line) const {
        if (path.isEmpty() || !QDir().mkpath(folder_)) {
            return;
        }
        // QSaveFile writes to a temporary file and puts it in place on commit(), so a reader never
        // meets half a transcript. Without the commit the data is discarded.
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(line) == line.size()) {
            file.commit();
        }
    }

private:
    const QString folder_;
    QCryptographicHash context_{QCryptographicHash::Sha256};
};

} // namespace

int ParakeetReference::threadsForThisMachine() {
    // Leaves one core free within the limits of 1 and 4: 8 cores give 4 threads, 3 give 2, and 1
    // still gives 1.
    return std::clamp(QThread::idealThreadCount() - 1, 1, 4);
}

std::optional<QList<ParakeetReference::Transcript>>
ParakeetReference::transcribe(const QStringList& wavFiles, int threads, QString& error) {
    const QString checkpoint = RealSpeechCache::parakeetCheckpoint();
    if (checkpoint.isEmpty()) {
        error = QStringLiteral("the ParakeetReferenceRuntime setup fetched no checkpoint");
        return std::nullopt;
    }
    const QString script = RealSpeechCache::script(QStringLiteral("parakeet_reference.py"));
    const TranscriptCache cache(checkpoint, script);
    // One slot per input file, in input order. If only the second of three files is cached,
    // unheardIndexes holds 0 and 2, and the script's second line lands in slot 2.
    QList<QByteArray> lines(wavFiles.size());
    QStringList cachePaths;
    QStringList unheard;
    QList<qsizetype> unheardIndexes;
    for (qsizetype index = 0; index < wavFiles.size(); ++index) {
        cachePaths.append(cache.pathFor(wavFiles[index]));
        if (const std::optional<QByteArray> kept = TranscriptCache::read(cachePaths.last())) {
            lines[index] = *kept;
        } else {
            unheard.append(wavFiles[index]);
            unheardIndexes.append(index);
        }
    }
    // With every file cached, Python is not started at all.
    if (!unheard.isEmpty()) {
        QProcess process;
        process.start(RealSpeechCache::parakeetPython(),
                      QStringList{script, checkpoint, QString::number(threads)} + unheard);
        if (!process.waitForStarted(30'000)) {
            error = QStringLiteral("could not start ") + RealSpeechCache::parakeetPython();
            return std::nullopt;
        }
        if (!process.waitForFinished(referenceTimeLimitMs) ||
            process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            // Python ends a traceback with the exception itself, so the last line tells the most.
            // Splitting empty text still yields one entry, so last() is valid here.
            const QStringList stderrLines =
                QString::fromUtf8(process.readAllStandardError()).trimmed().split(u'\n');
            error = QStringLiteral("parakeet_reference.py failed: ") + stderrLines.last();
            return std::nullopt;
        }
        QList<QByteArray> printed;
        for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
            if (!line.trimmed().isEmpty()) {
                printed.append(line.trimmed());
            }
        }
        // Lines are matched to files by position alone, so one missing or extra line could give a
        // file another's transcript.
        if (printed.size() != unheard.size()) {
            error = QStringLiteral("parakeet_reference.py gave %1 transcripts for %2 files")
                        .arg(printed.size())
                        .arg(unheard.size());
            return std::nullopt;
        }
        for (qsizetype index = 0; index < printed.size(); ++index) {
            lines[unheardIndexes[index]] = printed[index];
        }
    }
    QList<Transcript> transcripts;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(lines[index], &parseError);
        // This also refuses valid JSON that is not an object, such as an array.
        if (!document.isObject()) {
            error = QStringLiteral("parakeet_reference.py printed a line that is not JSON: ") +
                    parseError.errorString();
            return std::nullopt;
        }
        transcripts.append(transcriptOf(document.object()));
    }
    // Kept only once every line was read, so a failed run keeps nothing.
    for (const qsizetype index : unheardIndexes) {
        cache.write(cachePaths[index], lines[index]);
    }
    return transcripts;
}

} // namespace dantrel::test
