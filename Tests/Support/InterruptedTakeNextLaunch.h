#pragma once

#include "Support/DictatingInstance.h"
#include "Support/InterruptedTake.h"
#include "Support/LibraryTake.h"
#include "Support/PrivateXServer.h"
#include "Support/TestEnvironment.h"
#include "VelmoraCore/Audio/Files/WavFileHeader.h"
#include "VelmoraCore/Dictation/InterruptedTakeRecovery.h"
#include "VelmoraCore/Recording/DictationTakeFile.h"

#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace dantrel::test {

// What the tests that end a real instance's display mid-take check once the
// instance is gone: the take's file declares the audio it held at the kill,
// and the next launch, on an X server of the test's own, puts the take into
// the library with that audio and what ended it (a take without a frame is
// only removed).
//
// Kept in this header alone: only programs that link VelmoraCore use it.
class InterruptedTakeNextLaunch {
public:
    // The header may lag the data by no more than this, and the library's
    // copy of the take the take itself.
    static constexpr double tolerance = 0.2;

    // `heldAtTheKill`: the seconds of audio the file held just before the
    // program went; `logName`: the next launch's log in the test's folder;
    // `ending`: the message the record should give.
    static void expectItKeepsTheTake(
        const InterruptedTake& take, double heldAtTheKill, const QString& logName,
        const QString& ending = velmora::InterruptedTakeRecovery::displayClosedMessage) {
        const std::optional<velmora::WavFileHeader> audio = take.header();
        ASSERT_TRUE(audio) << "the take's file holds no WAVE header";
        EXPECT_EQ(audio->sampleRate, 16000);
        EXPECT_GE(audio->declaredSeconds(), heldAtTheKill - 1.0 / audio->sampleRate);
        EXPECT_NEAR(audio->declaredSeconds(), audio->heldSeconds(), tolerance)
            << "declared " << audio->declaredSeconds() << " s, held " << audio->heldSeconds()
            << " s";

        // Only a program that saw its display close says so.
        EXPECT_EQ(
            std::filesystem::exists(velmora::DictationTakeFile::displayClosedNote(take.file())),
            ending == velmora::InterruptedTakeRecovery::displayClosedMessage);
        const std::vector<qint64> before = LibraryTake::interruptedFramesInTheLibrary(ending);
        ASSERT_NO_FATAL_FAILURE(launchTheNextInstance(logName));
        EXPECT_FALSE(std::filesystem::exists(take.file()));
        EXPECT_FALSE(
            std::filesystem::exists(velmora::DictationTakeFile::displayClosedNote(take.file())));
        const std::vector<qint64> after = LibraryTake::interruptedFramesInTheLibrary(ending);
        if (audio->heldFrames() == 0) {
            EXPECT_EQ(after, before);
            return;
        }
        ASSERT_EQ(after.size(), before.size() + 1);
        EXPECT_NEAR(double(after.front()) / audio->sampleRate, audio->heldSeconds(), tolerance);
    }

    // Launches the program once more, on an X server of its own, and lets
    // it end once it has launched (and so taken in what it found).
    static void launchTheNextInstance(const QString& logName) {
        const PrivateXServer server;
        ASSERT_TRUE(server.isRunning()) << "no private X server";
        DictatingInstance next(logName);
        ASSERT_TRUE(next.start(environmentOn(server)));
        ASSERT_TRUE(next.waitForLog(launchedLine, 1, std::chrono::seconds(30)))
            << next.log().toStdString();
    }

private:
    static inline const QString launchedLine = QStringLiteral("Velmora launched successfully");

    // An X11 session on server, with a runtime folder of the test's own.
    static QProcessEnvironment environmentOn(const PrivateXServer& server) {
        const std::filesystem::path runtime = TestEnvironment::root() / "next-launch-runtime";
        std::filesystem::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("DISPLAY"), server.displayName());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime));
        return environment;
    }
};

} // namespace dantrel::test
