/*
 * Drives a toggle that plays one record at a time through scripted players, so each test decides
 * which files open, whether they start and when they end, without making a sound. The fixture
 * collects the playing ID at each change signal, and the players keep a state for each one made,
 * so a test can compare what was announced with what was stopped or released. A file's end is
 * handled through the event loop, so tests that report one must run the loop before they look at
 * the result.
 */
#include "ScriptedAudioPlayers.h"
#include "Support/EventLoopWait.h"
#include "VelmoraCore/Audio/Playback/AudioPlaybackToggle.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace velmora {
namespace {

using dantrel::test::runEventLoopUntil;

using test::ScriptedAudioPlayers;

class AudioPlaybackToggleTests : public testing::Test {
protected:
    AudioPlaybackToggleTests() {
        // The ID is read back from the toggle inside the signal, so the toggle must have set its
        // new value before it emits.
        QObject::connect(&toggle, &AudioPlaybackToggle::playingIDChanged, &toggle,
                         [this] { announced.push_back(toggle.playingID()); });
    }

    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    const std::filesystem::path fileA = "/recordings/a.wav";
    const std::filesystem::path fileB = "/recordings/b.wav";
    // Declared before the toggle, because the factory passed to the toggle keeps a pointer to this
    // object.
    ScriptedAudioPlayers players;
    AudioPlaybackToggle toggle{players.factory()};
    std::vector<std::optional<QUuid>> announced;
};

TEST_F(AudioPlaybackToggleTests, OneRecordPlaysAtATimeAndTheSameRecordStops) {
    EXPECT_EQ(toggle.toggle(a, fileA), AudioPlaybackToggle::Outcome::started);
    EXPECT_EQ(toggle.playingID(), a);
    EXPECT_EQ(players.made().back()->file, fileA);

    // Another record: the first stops before the second starts.
    EXPECT_EQ(toggle.toggle(b, fileB), AudioPlaybackToggle::Outcome::started);
    EXPECT_EQ(toggle.playingID(), b);
    // The first player is already destroyed here; its state can still be read because the list
    // shares ownership of it.
    EXPECT_FALSE(players.made()[0]->alive);
    EXPECT_EQ(players.playingCount(), 1);

    // The record that plays stops, whatever file comes with it.
    EXPECT_EQ(toggle.toggle(b, fileA), AudioPlaybackToggle::Outcome::stopped);
    EXPECT_EQ(toggle.playingID(), std::nullopt);
    EXPECT_EQ(players.playingCount(), 0);
    // Still two: the call that stopped B made no new player for the file passed with it.
    EXPECT_EQ(players.made().size(), 2U);

    // Stopping first announces nothing-playing, even from nothing.
    EXPECT_EQ(announced,
              (std::vector<std::optional<QUuid>>{std::nullopt, a, std::nullopt, b, std::nullopt}));
}

TEST_F(AudioPlaybackToggleTests, AFileThatFailsLeavesNothingPlaying) {
    ASSERT_EQ(toggle.toggle(a, fileA), AudioPlaybackToggle::Outcome::started);
    // The factory now throws for this file before it records a player, so the only state in the
    // list is still A's.
    players.unreadable.insert(fileB);
    EXPECT_THROW(toggle.toggle(b, fileB), std::runtime_error);
    EXPECT_EQ(toggle.playingID(), std::nullopt);
    EXPECT_EQ(players.playingCount(), 0);

    // Opens but does not start: released, nothing plays.
    players.startSucceeds = false;
    EXPECT_EQ(toggle.toggle(a, fileA), AudioPlaybackToggle::Outcome::notStarted);
    EXPECT_EQ(toggle.playingID(), std::nullopt);
    EXPECT_FALSE(players.made().back()->alive);
}

TEST_F(AudioPlaybackToggleTests, TheEndOfTheFileStopsOnTheMainThread) {
    ASSERT_EQ(toggle.toggle(a, fileA), AudioPlaybackToggle::Outcome::started);
    // The callback is copied into the thread, and join() waits until it has returned. The next
    // check therefore runs after the report but before the event loop has handled it.
    std::thread([finished = players.made().back()->finished] { finished(); }).join();
    // Posted, not done in the reporting thread.
    EXPECT_EQ(toggle.playingID(), a);
    ASSERT_TRUE(runEventLoopUntil([&] { return !toggle.playingID(); }));
    EXPECT_EQ(players.playingCount(), 0);
}

TEST_F(AudioPlaybackToggleTests, AnEarlierFilesEndLeavesTheNextOnePlaying) {
    ASSERT_EQ(toggle.toggle(a, fileA), AudioPlaybackToggle::Outcome::started);
    // Copied now, because after the switch back() is B's player.
    const std::function<void()> endOfA = players.made().back()->finished;
    // A ends just as B is started: the posted end arrives after the switch.
    endOfA();
    ASSERT_EQ(toggle.toggle(b, fileB), AudioPlaybackToggle::Outcome::started);
    // Delivers A's late end before the check. Without this the test would pass even if that end
    // stopped B.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(toggle.playingID(), b);
    EXPECT_EQ(players.playingCount(), 1);

    // B's own end still stops it.
    players.made().back()->finished();
    ASSERT_TRUE(runEventLoopUntil([&] { return !toggle.playingID(); }));
}

TEST_F(AudioPlaybackToggleTests, StoppingWhileNothingPlaysStillAnnounces) {
    toggle.stop();
    toggle.stop();
    EXPECT_EQ(announced, (std::vector<std::optional<QUuid>>{std::nullopt, std::nullopt}));
    EXPECT_TRUE(players.made().empty());
}

} // namespace
} // namespace velmora
