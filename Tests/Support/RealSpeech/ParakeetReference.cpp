#include "ParakeetReference.h"

#include "Support/RealSpeech/RealSpeechCache.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <algorithm>

namespace dantrel::test {

namespace {

// Loading the checkpoint and decoding minutes of speech on a busy machine.
constexpr int referenceTimeLimitMs = 1'800'000;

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

} // namespace

int ParakeetReference::threadsForThisMachine() {
    return std::clamp(QThread::idealThreadCount() - 1, 1, 4);
}

std::optional<QList<ParakeetReference::Transcript>>
ParakeetReference::transcribe(const QStringList& wavFiles, int threads, QString& error) {
    const QString checkpoint = RealSpeechCache::parakeetCheckpoint();
    if (checkpoint.isEmpty()) {
        error = QStringLiteral("the ParakeetReferenceRuntime setup fetched no checkpoint");
        return std::nullopt;
    }
    QProcess process;
    process.start(RealSpeechCache::parakeetPython(),
                  QStringList{RealSpeechCache::script(QStringLiteral("parakeet_reference.py")),
                              checkpoint, QString::number(threads)} +
                      wavFiles);
    if (!process.waitForStarted(30'000)) {
        error = QStringLiteral("could not start ") + RealSpeechCache::parakeetPython();
        return std::nullopt;
    }
    if (!process.waitForFinished(referenceTimeLimitMs) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QStringList lines =
            QString::fromUtf8(process.readAllStandardError()).trimmed().split(u'\n');
        error = QStringLiteral("parakeet_reference.py failed: ") + lines.last();
        return std::nullopt;
    }
    QList<Transcript> transcripts;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty()) {
            continue;
        }
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
        if (!document.isObject()) {
            error = QStringLiteral("parakeet_reference.py printed a line that is not JSON: ") +
                    parseError.errorString();
            return std::nullopt;
        }
        transcripts.append(transcriptOf(document.object()));
    }
    if (transcripts.size() != wavFiles.size()) {
        error = QStringLiteral("parakeet_reference.py gave %1 transcripts for %2 files")
                    .arg(transcripts.size())
                    .arg(wavFiles.size());
        return std::nullopt;
    }
    return transcripts;
}

} // namespace dantrel::test
