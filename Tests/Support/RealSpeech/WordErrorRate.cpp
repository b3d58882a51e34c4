/*
 * Has a Python script measure word error rates, sending the pairs as JSON on its standard input
 * and reading one number per line back. The pairs go to a single process together, so the
 * interpreter starts once however many there are. wordErrorRate() is the same path with one pair.
 */
#include "WordErrorRate.h"

#include "Support/RealSpeech/RealSpeechCache.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace dantrel::test {

std::optional<QList<double>> wordErrorRates(const QList<std::pair<QString, QString>>& pairs,
                                            QString& error) {
    QJsonArray input;
    for (const auto& [reference, hypothesis] : pairs) {
        input.append(QJsonObject{{QStringLiteral("reference"), reference},
                                 {QStringLiteral("hypothesis"), hypothesis}});
    }
    QProcess measure;
    measure.start(RealSpeechCache::python(),
                  {RealSpeechCache::script(QStringLiteral("word_error_rate.py"))});
    if (!measure.waitForStarted(30'000)) {
        error = QStringLiteral("could not start ") + RealSpeechCache::python();
        return std::nullopt;
    }
    measure.write(QJsonDocument(input).toJson(QJsonDocument::Compact));
    // Closing the channel gives the script its end of input; a script that reads to the end would
    // otherwise wait until the time limit.
    measure.closeWriteChannel();
    if (!measure.waitForFinished(120'000) || measure.exitCode() != 0) {
        error = QString::fromUtf8(measure.readAllStandardError()).trimmed();
        return std::nullopt;
    }
    QList<double> rates;
    for (const QByteArray& line : measure.readAllStandardOutput().split('\n')) {
        // The output ends with a line break, so the split leaves an empty last piece that must not
        // count as a rate.
        if (!line.trimmed().isEmpty()) {
            rates.append(line.trimmed().toDouble());
        }
    }
    // Rates are matched to pairs by position alone, so a line too many or too few makes the whole
    // answer unusable.
    if (rates.size() != pairs.size()) {
        error = QStringLiteral("the measure gave %1 rates for %2 pairs")
                    .arg(rates.size())
                    .arg(pairs.size());
        return std::nullopt;
    }
    return rates;
}

double wordErrorRate(const QString& reference, const QString& hypothesis, QString& error) {
    const auto rates = wordErrorRates({{reference, hypothesis}}, error);
    // -1.0 marks a failure, which no real rate can be, since errors divided by words is never
    // negative. front() is valid because the count was checked against the one pair.
    return rates ? rates->front() : -1.0;
}

} // namespace dantrel::test
