#include "Support/CommandRunner.h"
#include "Support/EventLoopWait.h"
#include "Support/LoadScaledTime.h"
#include "Support/PrivatePulseServer.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "VelmoraCore/System/SoundEffect.h"
#include "VelmoraCore/System/SoundEffectPlayer.h"
#include "VelmoraCore/System/SoundManager.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::loadScaled;
using dantrel::test::PrivatePulseServer;
using dantrel::test::runEventLoopUntil;
using dantrel::test::ScopedEnvironmentVariable;

// Whether the server plays a stream of this process's.
bool serverPlaysAStream() {
    return !dantrel::test::runCommand(
                QStringLiteral("pactl"),
                {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")})
                .standardOutput.trimmed()
                .isEmpty();
}

// Qt Multimedia connects once per process, to the server PULSE_SERVER names
// when a sound is first played: this suite's process plays only on its own
// server. Qt waits on the server, without a time limit, when a loaded sound
// plays again.
TEST(SoundEffectPlayerTest, AFrozenServerHoldsNeitherThePlayNorTheQuit) {
    PrivatePulseServer server;
    ASSERT_TRUE(server.isRunning());
    const ScopedEnvironmentVariable address("PULSE_SERVER", server.serverAddress().toUtf8());
    const QTemporaryDir folder;
    SoundManager sounds(std::make_shared<UserDefaultsStore>(folder.filePath("defaults.json")),
                        SoundManager::defaultSoundDirectories());
    sounds.play(SoundEffect::recordStart);
    ASSERT_TRUE(runEventLoopUntil(serverPlaysAStream, 10s));
    server.stop();

    const auto started = std::chrono::steady_clock::now();
    sounds.play(SoundEffect::recordStart);
    EXPECT_LT(std::chrono::steady_clock::now() - started, loadScaled(100ms));

    sounds.releaseSounds();
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              loadScaled(SoundEffectPlayer::shutdownLimit + 500ms));
    EXPECT_TRUE(sounds.leftAThreadBehind()) << "the frozen server held nothing up";

    // Once the server goes on, the thread left behind ends by itself.
    server.resume();
    EXPECT_TRUE(runEventLoopUntil([&] { return !sounds.leftAThreadBehind(); }, 10s));
}

} // namespace
} // namespace velmora
