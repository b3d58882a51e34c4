#include "WordErrorRate.h"

#include "Support/RealSpeech/RealSpeechCache.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

namespace dantrel::test {

namespace {

// The measure's output lines, one per pair; nothing, with the reason in
// error, when it could not run.
std::optional<QList<QByteArray>> measuredLines(const QList<std::pair<QString, QString>>& pairs,
                                               const QStringList& options, QString& error) {
    QJsonArray input;
    for (const auto& [reference, hypothesis] : pairs) {
        input.append(QJsonObject{{QStringLiteral("reference"), reference},
                                 {QStringLiteral("hypothesis"), hypothesis}});
    }
    QProcess measure;
    measure.start(RealSpeechCache::python(),
                  QStringList{RealSpeechCache::script(QStringLiteral("word_error_rate.py"))} +
                      options);
    if (!measure.waitForStarted(30'000)) {
        error = QStringLiteral("could not start ") + RealSpeechCache::python();
        return std::nullopt;
    }
    measure.write(QJsonDocument(input).toJson(QJsonDocument::Compact));
    measure.closeWriteChannel();
    if (!measure.waitForFinished(120'000) || measure.exitCode() != 0) {
        error = QString::fromUtf8(measure.readAllStandardError()).trimmed();
        return std::nullopt;
    }
    QList<QByteArray> lines;
    for (const QByteArray& line : measure.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty()) {
            lines.append(line.trimmed());
        }
    }
    if (lines.size() != pairs.size()) {
        error = QStringLiteral("the measure gave %1 rates for %2 pairs")
                    .arg(lines.size())
                    .arg(pairs.size());
        return std::nullopt;
    }
    return lines;
}

} // namespace

std::optional<QList<double>> wordErrorRates(const QList<std::pair<QString, QString>>& pairs,
                                            QString& error) {
    const auto lines = measuredLines(pairs, {}, error);
    if (!lines) {
        return std::nullopt;
    }
    QList<double> rates;
    for (const QByteArray& line : *lines) {
        rates.append(line.toDouble());
    }
    return rates;
}

std::optional<QList<WordErrorCounts>>
wordErrorCounts(const QList<std::pair<QString, QString>>& pairs, QString& error) {
    const auto lines = measuredLines(pairs, {QStringLiteral("--counts")}, error);
    if (!lines) {
        return std::nullopt;
    }
    QList<WordErrorCounts> counts;
    for (const QByteArray& line : *lines) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 4) {
            error = QStringLiteral("the measure printed \"%1\"").arg(QString::fromUtf8(line));
            return std::nullopt;
        }
        counts.append(
            {fields[0].toDouble(), fields[1].toInt(), fields[2].toInt(), fields[3].toInt()});
    }
    return counts;
}

double wordErrorRate(const QString& reference, const QString& hypothesis, QString& error) {
    const auto rates = wordErrorRates({{reference, hypothesis}}, error);
    return rates ? rates->front() : -1.0;
}

} // namespace dantrel::test
