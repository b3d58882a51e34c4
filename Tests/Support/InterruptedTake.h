#pragma once

#include "Support/EventLoopWait.h"
#include "VelmoraCore/Audio/Files/WavFileHeader.h"

#include <QDir>
#include <QRegularExpression>
#include <QString>

#include <chrono>
#include <filesystem>
#include <optional>

namespace dantrel::test {

// The take a real instance records, for the tests that end its display
// mid-take: the file the instance names when the recording starts, how much
// audio the file holds, and what its header declares.
//
// Kept in this header alone: only programs that link VelmoraCore use it.
class InterruptedTake {
public:
    // The instance logs this, with the file, as each recording starts.
    static inline const QString startedLine = QStringLiteral("Recording started — backend=");

    // When a test ends the display: as soon as the recording has started,
    // and once the file holds about one and about two seconds of audio.
    struct Moment {
        const char* name;
        double secondsHeld;
    };
    static constexpr Moment moments[] = {{"right after the start", 0.0},
                                         {"about one second in", 1.0},
                                         {"about two seconds in", 2.0}};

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

    const std::filesystem::path& file() const { return file_; }

    // The file's header as it declares the audio, beside what the file
    // holds; none while the file holds no WAVE header.
    std::optional<velmora::WavFileHeader> header() const {
        return velmora::WavFileHeader::read(file_);
    }

    // Runs the event loop until the file holds at least seconds of audio.
    bool waitUntilItHolds(double seconds, std::chrono::milliseconds timeout) const {
        return runEventLoopUntil(
            [this, seconds] {
                const std::optional<velmora::WavFileHeader> now = header();
                return now && now->heldSeconds() >= seconds;
            },
            timeout);
    }

private:
    explicit InterruptedTake(std::filesystem::path file) : file_(std::move(file)) {}

    std::filesystem::path file_;
};

} // namespace dantrel::test
