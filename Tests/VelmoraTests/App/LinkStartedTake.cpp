/*
 * Starts the real program against the private sound server, then runs the binary a second time
 * with a record link and follows the first instance's log until its take holds enough audio. Each
 * ASSERT returns from start() alone, so a caller has to check for a fatal failure before using
 * take().
 */
#include "LinkStartedTake.h"

#include "Support/CommandRunner.h"
#include "Support/DictatingInstanceSettings.h"
#include "Support/TestEnvironment.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QProcessEnvironment>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

namespace velmora::test {

using namespace std::chrono_literals;

// Members are built in declaration order: the server comes first because PULSE_SERVER needs its
// address, and the instance goes before both on destruction.
LinkStartedTake::LinkStartedTake(const QString& logName) : instance_(logName) {}

QByteArray LinkStartedTake::runtimeFolder() {
    const std::filesystem::path runtime = dantrel::test::TestEnvironment::root() / "runtime";
    // An existing folder is no error here. The mode is set separately, since the umask shapes what
    // creation gives and a runtime folder must be its owner's alone.
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    return QByteArray::fromStdString(runtime.string());
}

void LinkStartedTake::start(double seconds) {
    ASSERT_TRUE(server_.isRunning()) << "PulseAudio did not start";
    // The private server's default input, its steady tone; started from a
    // link.
    dantrel::test::storeDictatingInstanceSettings(HotkeyInteractionBehavior::automatic,
                                                  std::nullopt, false);
    UserDefaultsStore(UserDefaultsStore::standardFilePath())
        .setBoolean(QString(AppPreferencesKeys::externalURLRecordingEnabled), true);

    // The environment is read now, so it carries the variables the scoped members have set.
    ASSERT_TRUE(instance_.start(QProcessEnvironment::systemEnvironment()));
    ASSERT_TRUE(instance_.waitForLog(QStringLiteral("Velmora launched successfully"), 1, 30s))
        << instance_.log().toStdString();
    // This process only delivers the link; the recording shows up in the first instance's log.
    const dantrel::test::CommandResult record = dantrel::test::runCommand(
        QStringLiteral(DANTREL_BUILD_DIR "/dantrel"), {QStringLiteral("velmora://record")});
    ASSERT_EQ(record.exitCode, 0) << record.standardError.toStdString();
    ASSERT_TRUE(instance_.waitForLog(dantrel::test::InterruptedTake::startedLine, 1, 20s))
        << instance_.log().toStdString();
    take_ = dantrel::test::InterruptedTake::startedIn(instance_.log());
    ASSERT_TRUE(take_) << instance_.log().toStdString();
    // The file grows as the tone plays, so `seconds` has to stay well below the 20 s limit.
    ASSERT_TRUE(take_->waitUntilItHolds(seconds, 20s))
        << "the take never held " << seconds << " s\n"
        << instance_.log().toStdString();
}

} // namespace velmora::test
