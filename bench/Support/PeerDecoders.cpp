/*
 * Runs each peer decoder as a child process, blocks until it ends, and turns its output into a
 * result struct. Failures are not thrown: they come back in the struct's error text, so a caller
 * has to look at that before using the times. whisper-cli's timings are picked out of its log by
 * pattern, while the Python scripts answer with one JSON object that is checked against the
 * repetitions asked for.
 */
#include "PeerDecoders.h"

#include "Support/RealSpeech/RealSpeechCache.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>

namespace dantrel::bench {

using test::RealSpeechCache;

namespace {

// A decode of a minute of speech on one slow thread stays well inside this.
constexpr int peerTimeoutMilliseconds = 1'200'000;

} // namespace

WhisperCliDecode PeerDecoders::decodeWithWhisperCli(const QString& model, const QString& wavPath,
                                                    int threads, const QString& language) {
    QProcess process;
    process.start(RealSpeechCache::whisperCli(),
                  {QStringLiteral("-m"),
                   RealSpeechCache::whisperModel(QStringLiteral("ggml-") + model),
                   QStringLiteral("-f"), wavPath, QStringLiteral("-t"), QString::number(threads),
                   QStringLiteral("-l"), language, QStringLiteral("-bs"), QStringLiteral("1"),
                   QStringLiteral("-sns")});
    WhisperCliDecode decode;
    // The wait also returns false when the program could not be started or the time limit ran out;
    // a child still running is then killed as process goes out of scope.
    if (!process.waitForFinished(peerTimeoutMilliseconds) || process.exitCode() != 0) {
        decode.error = QStringLiteral("whisper-cli failed");
        return decode;
    }
    const QString report = QString::fromUtf8(process.readAllStandardError());
    // Finds the first "name = number ms" in the log, with any spacing around the equals sign. No
    // real time is negative, so -1 can stand for a missing line.
    const auto timing = [&report](const QString& name) {
        const QRegularExpression line(name + QStringLiteral(R"(\s*=\s*([0-9.]+) ms)"));
        const QRegularExpressionMatch match = line.match(report);
        return match.hasMatch() ? match.captured(1).toDouble() : -1.0;
    };
    const double total = timing(QStringLiteral("total time"));
    const double load = timing(QStringLiteral("load time"));
    if (total < 0 || load < 0) {
        decode.error = QStringLiteral("whisper-cli reported no timings");
        return decode;
    }
    // With a total of 5200 ms and a load of 200 ms, 5000 ms are reported.
    decode.milliseconds = total - load;
    // Each segment's line starts with its times.
    static const QRegularExpression times(QStringLiteral(R"(\[[^\]]*\])"));
    // Removes every bracketed stretch, not just the times, so a bracketed note in the transcript
    // goes too. simplified() then joins the segments into one line with single spaces.
    decode.text = QString::fromUtf8(process.readAllStandardOutput()).remove(times).simplified();
    return decode;
}

PeerTimingReport PeerDecoders::timeFasterWhisper(const QString& model, const QString& wavPath,
                                                 int threads, const QString& computeType,
                                                 int repetitions, const QString& language) {
    // The script reads these arguments by position, so their order must match it. The repetitions
    // go in twice: to the script as text, and to the check on its answer.
    return runTimingScript(
        RealSpeechCache::python(), RealSpeechCache::script(QStringLiteral("peer_timing.py")),
        {RealSpeechCache::fasterWhisperModel(model), wavPath, QString::number(threads), computeType,
         QString::number(repetitions), language},
        repetitions);
}

PeerTimingReport PeerDecoders::runTimingScript(const QString& python, const QString& script,
                                               const QStringList& arguments, int repetitions) {
    QProcess process;
    process.start(python, QStringList{script} + arguments);
    PeerTimingReport timing;
    if (!process.waitForFinished(peerTimeoutMilliseconds) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // Only the last line is kept, which in a Python traceback names the exception. Trimming
        // first keeps a final newline from making that line empty, and splitting empty output
        // still yields one element for constLast().
        const QStringList lines =
            QString::fromUtf8(process.readAllStandardError()).trimmed().split(QLatin1Char('\n'));
        timing.error =
            script.section(QLatin1Char('/'), -1) + QStringLiteral(" failed: ") + lines.constLast();
        return timing;
    }
    timing.report = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    const QJsonArray decodes = timing.report.value(QStringLiteral("decode_seconds")).toArray();
    // Output that is not a JSON object parses to an empty one, so it ends up here with 0 decodes.
    if (decodes.size() != repetitions) {
        timing.error =
            script.section(QLatin1Char('/'), -1) +
            QStringLiteral(" reported %1 decodes, not %2").arg(decodes.size()).arg(repetitions);
        return timing;
    }
    for (const QJsonValue& seconds : decodes) {
        timing.decodeSeconds.push_back(seconds.toDouble());
    }
    timing.loadSeconds = timing.report.value(QStringLiteral("load_seconds")).toDouble();
    timing.text = timing.report.value(QStringLiteral("text")).toString();
    return timing;
}

} // namespace dantrel::bench
