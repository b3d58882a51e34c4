/*
 * Runs a reference recognizer as a child process on one audio file and turns its JSON into a
 * RecognizedSpeech. Both recognizers go through run(), which blocks until the program ends and
 * fills error when it fails. They differ in where the JSON arrives: whisper-cli writes it to a
 * file in a temporary folder, faster-whisper's script prints it on standard output. Times end up
 * in seconds in both, and the full text is built from the segments.
 */
#include "ReferenceRecognizers.h"

#include "Support/RealSpeech/RealSpeechCache.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace dantrel::test {

namespace {

// Ten minutes for one whole run, with the loading of the model inside it.
constexpr int recognizerTimeLimitMs = 600'000;

// Nothing is put between the segments, so the spaces between words must come from the segments'
// own texts: " Hello" and " world" give "Hello world", the trim taking off the first space.
QString joinedText(const QList<RecognizedSpeech::Segment>& segments) {
    QString text;
    for (const RecognizedSpeech::Segment& segment : segments) {
        text += segment.text;
    }
    return text.trimmed();
}

// Returns the program's standard output, or nothing with a one-line reason in error. Error is left
// as it was on success. A run that exceeds the time limit is killed when the QProcess is destroyed
// on return.
std::optional<QByteArray> run(const QString& program, const QStringList& arguments,
                              QString& error) {
    QProcess process;
    process.start(program, arguments);
    // Waiting for the start separately lets the message tell a program that cannot be launched
    // from one that ran and failed.
    if (!process.waitForStarted(30'000)) {
        error = QStringLiteral("could not start ") + program;
        return std::nullopt;
    }
    if (!process.waitForFinished(recognizerTimeLimitMs) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // The last line of standard error is kept as the reason, since a Python traceback ends
        // with the exception itself. Splitting an empty text still gives one empty entry, so
        // last() has something to return.
        const QStringList lines =
            QString::fromUtf8(process.readAllStandardError()).trimmed().split(u'\n');
        error = program + QStringLiteral(" failed: ") + lines.last();
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

} // namespace

std::optional<RecognizedSpeech> ReferenceRecognizers::whisperCli(const QString& model,
                                                                 const QString& audio,
                                                                 const WhisperCliOptions& options,
                                                                 QString& error) {
    // The options start with 0 threads, so a caller who forgets to set them is stopped here,
    // before any process is started.
    if (options.threads < 1) {
        error = QStringLiteral("whisper-cli was given no decoding threads");
        return std::nullopt;
    }
    // The folder is deleted when this method returns, so the transcript has to be read before
    // then.
    const QTemporaryDir output;
    // The name has no extension: whisper-cli adds ".json" to what -of gives it, and the file is
    // opened under that name below.
    const QString base = output.path() + QStringLiteral("/transcript");
    QStringList arguments = {QStringLiteral("-m"),  model,
                             QStringLiteral("-f"),  audio,
                             QStringLiteral("-t"),  QString::number(options.threads),
                             QStringLiteral("-l"),  options.language,
                             QStringLiteral("-bs"), QString::number(options.beamSize),
                             QStringLiteral("-np"), QStringLiteral("-oj"),
                             QStringLiteral("-of"), base};
    if (!options.initialPrompt.isEmpty()) {
        arguments << QStringLiteral("--prompt") << options.initialPrompt;
    }
    if (options.suppressNonSpeech) {
        arguments << QStringLiteral("-sns");
    }
    if (!options.timestamps) {
        arguments << QStringLiteral("-nt");
    }
    // The printed output is not used; the call matters for its success and for the JSON file it
    // leaves behind.
    if (!run(RealSpeechCache::whisperCli(), arguments, error)) {
        return std::nullopt;
    }
    QFile json(base + QStringLiteral(".json"));
    if (!json.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("whisper-cli wrote no JSON transcript");
        return std::nullopt;
    }
    const QJsonObject document = QJsonDocument::fromJson(json.readAll()).object();
    RecognizedSpeech speech;
    speech.language = document.value(QStringLiteral("result"))
                          .toObject()
                          .value(QStringLiteral("language"))
                          .toString();
    for (const QJsonValue& value : document.value(QStringLiteral("transcription")).toArray()) {
        const QJsonObject entry = value.toObject();
        const QJsonObject offsets = entry.value(QStringLiteral("offsets")).toObject();
        // whisper-cli gives offsets in milliseconds: from 2500 to 4000 becomes 2.5 to 4.0 seconds.
        speech.segments.append({offsets.value(QStringLiteral("from")).toDouble() / 1000.0,
                                offsets.value(QStringLiteral("to")).toDouble() / 1000.0,
                                entry.value(QStringLiteral("text")).toString()});
    }
    speech.text = joinedText(speech.segments);
    return speech;
}

std::optional<RecognizedSpeech>
ReferenceRecognizers::fasterWhisper(const QString& modelFolder, const QString& audio, int threads,
                                    const QString& language, QString& error) {
    // The script's arguments go by position, so the order here must match the one it reads them
    // in. The language comes last because it is the one that can be left out.
    QStringList arguments = {RealSpeechCache::script(QStringLiteral("peer_transcribe.py")),
                             modelFolder, audio, QString::number(threads)};
    if (!language.isEmpty()) {
        arguments << language;
    }
    // Standard output is parsed as one JSON document, so the script must print nothing else there.
    const auto output = run(RealSpeechCache::python(), arguments, error);
    if (!output) {
        return std::nullopt;
    }
    const QJsonObject document = QJsonDocument::fromJson(*output).object();
    RecognizedSpeech speech;
    speech.language = document.value(QStringLiteral("language")).toString();
    for (const QJsonValue& value : document.value(QStringLiteral("segments")).toArray()) {
        const QJsonObject entry = value.toObject();
        // These times are stored as they come, without the division whisper-cli's milliseconds
        // need.
        speech.segments.append({entry.value(QStringLiteral("start")).toDouble(),
                                entry.value(QStringLiteral("end")).toDouble(),
                                entry.value(QStringLiteral("text")).toString()});
    }
    speech.text = joinedText(speech.segments);
    return speech;
}

} // namespace dantrel::test
