#pragma once

#include "Support/EventLoopWait.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QtEndian>

#include <chrono>
#include <filesystem>
#include <optional>

namespace dantrel::test {

// The take a real instance records, for the tests that end its display
// mid-take: the file the instance names when the recording starts, how much
// audio the file holds, and what its header declares. The header is read as
// a reader that trusts it would read it, never mended from the file's length.
//
// Kept in this header alone, like the other helpers the support library
// builds without.
class InterruptedTake {
public:
    // The instance logs this, with the file, as each recording starts.
    static inline const QString startedLine = QStringLiteral("Recording started — backend=");

    // The file the latest start in log names, in the temporary folder the
    // instance shares with the test; none before a start.
    static std::optional<InterruptedTake> startedIn(const QString& log) {
        const QRegularExpression line(QRegularExpression::escape(startedLine) +
                                      QStringLiteral("[^\\n]* url=(\\S+)"));
        std::optional<InterruptedTake> take;
        for (const QRegularExpressionMatch& match : line.globalMatch(log)) {
            take =
                InterruptedTake(QDir(QDir::tempPath()).filePath(match.captured(1)).toStdString());
        }
        return take;
    }

    // A take's file as its header declares it and as it really is.
    struct Audio {
        int sampleRate = 0;
        qint64 declaredFrames = 0;
        qint64 heldFrames = 0;

        double declaredSeconds() const { return double(declaredFrames) / sampleRate; }
        double heldSeconds() const { return double(heldFrames) / sampleRate; }
    };

    const std::filesystem::path& file() const { return file_; }

    // The file's header and length; none while it holds no WAVE header with
    // a format chunk before its data chunk.
    std::optional<Audio> audio() const {
        QFile wav(QString::fromStdString(file_.string()));
        if (!wav.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        const QByteArray head = wav.read(4096);
        if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") {
            return std::nullopt;
        }
        std::optional<Audio> audio;
        int frameBytes = 0;
        for (qsizetype chunk = 12; chunk + 8 <= head.size();) {
            const QByteArray id = head.mid(chunk, 4);
            const quint32 size = qFromLittleEndian<quint32>(head.constData() + chunk + 4);
            const qsizetype body = chunk + 8;
            if (id == "fmt " && body + 14 <= head.size()) {
                audio = Audio{qFromLittleEndian<qint32>(head.constData() + body + 4), 0, 0};
                frameBytes = qFromLittleEndian<quint16>(head.constData() + body + 12);
            } else if (id == "data") {
                if (!audio || frameBytes == 0 || audio->sampleRate <= 0) {
                    return std::nullopt;
                }
                audio->declaredFrames = qint64(size) / frameBytes;
                audio->heldFrames = (wav.size() - body) / frameBytes;
                return audio;
            }
            chunk = body + qsizetype(size) + qsizetype(size & 1U);
        }
        return std::nullopt;
    }

    // Runs the event loop until the file holds at least seconds of audio.
    bool waitUntilItHolds(double seconds, std::chrono::milliseconds timeout) const {
        return runEventLoopUntil(
            [this, seconds] {
                const std::optional<Audio> now = audio();
                return now && now->heldSeconds() >= seconds;
            },
            timeout);
    }

private:
    explicit InterruptedTake(std::filesystem::path file) : file_(std::move(file)) {}

    std::filesystem::path file_;
};

} // namespace dantrel::test
