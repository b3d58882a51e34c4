/*
 * Makes takes by running sox and soxi as child processes, with one shared output format. sox
 * applies format options to the file named after them, so each call puts takeFormat right before
 * wavPath and any effects after it.
 */
#include "DictationTake.h"

#include <QFile>
#include <QProcess>

namespace dantrel::test {

namespace {

const QStringList takeFormat{QStringLiteral("-r"), QStringLiteral("16000"),
                             QStringLiteral("-c"), QStringLiteral("1"),
                             QStringLiteral("-e"), QStringLiteral("floating-point"),
                             QStringLiteral("-b"), QStringLiteral("32")};

// True only on a normal exit with code 0 within 60 seconds; a sox that cannot be started also ends
// as false.
bool runSox(const QStringList& arguments) {
    QProcess sox;
    sox.start(QStringLiteral("sox"), arguments);
    return sox.waitForFinished(60'000) && sox.exitStatus() == QProcess::NormalExit &&
           sox.exitCode() == 0;
}

} // namespace

bool DictationTake::spoken(const SpokenSentence& sentence, const QString& wavPath) {
    const QString spokenPath = wavPath + QStringLiteral(".espeak.wav");
    const bool written =
        sentence.speak(spokenPath) &&
        runSox(QStringList{QStringLiteral("-R"), spokenPath} + takeFormat + QStringList{wavPath});
    // Runs whether or not the conversion worked, so the intermediate file does not stay beside the
    // take.
    QFile::remove(spokenPath);
    return written;
}

bool DictationTake::generated(const QStringList& effects, const QString& wavPath) {
    return runSox(QStringList{QStringLiteral("-R"), QStringLiteral("-n")} + takeFormat +
                  QStringList{wavPath} + effects);
}

bool DictationTake::processed(const QString& source, const QStringList& effects,
                              const QString& wavPath) {
    return runSox(QStringList{QStringLiteral("-R"), source} + takeFormat + QStringList{wavPath} +
                  effects);
}

bool DictationTake::mixed(const QStringList& sources, const QString& wavPath) {
    QProcess soxi;
    soxi.start(QStringLiteral("soxi"), {QStringLiteral("-D"), sources.value(0)});
    if (!soxi.waitForFinished(60'000) || soxi.exitCode() != 0) {
        return false;
    }
    // sox's mix lasts as long as its longest input, so the first take's length in seconds goes to
    // trim: 3 s mixed with 8 s ends at 3 s.
    const QString seconds = QString::fromUtf8(soxi.readAllStandardOutput()).trimmed();
    return runSox(QStringList{QStringLiteral("-R"), QStringLiteral("-m")} + sources + takeFormat +
                  QStringList{wavPath, QStringLiteral("trim"), QStringLiteral("0"), seconds});
}

} // namespace dantrel::test
