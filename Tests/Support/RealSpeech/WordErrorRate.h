#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace dantrel::test {

// The suite's one measure of recognition (Tests/RealSpeech/word_error_rate.py:
// jiwer's rate after the same normalisation of both sides), for every
// (reference, hypothesis) pair in one run; nothing, with the reason in
// error, when the measure could not run.
std::optional<QList<double>> wordErrorRates(const QList<std::pair<QString, QString>>& pairs,
                                            QString& error);

// One pair's rate; -1 with the reason in error when it could not be measured.
double wordErrorRate(const QString& reference, const QString& hypothesis, QString& error);

} // namespace dantrel::test
