/*
 * Checks what a sound file looks like while its writer is open, after it closes and after its
 * process is killed. The kill case needs a real process, so a forked child writes the blocks,
 * reports through a pipe and then waits with its writer still open. The parent must wait for that
 * report before it kills the child, and only then compares the frames the header declares with the
 * frames the file holds.
 */
#include "VelmoraCore/Audio/Files/WavFileHeader.h"
#include "VelmoraCore/Platform/Audio/SoundFileReader.h"
#include "VelmoraCore/Platform/Audio/SoundFileWriter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

namespace velmora {
namespace {
namespace soundFileWriterTests {

namespace fs = std::filesystem;

constexpr int sampleRate = 16000;
// What the dictation's write queue hands on per block: 10 ms.
constexpr qint64 blockFrames = 160;

// Writes `blocks` blocks of a dictation's take through a writer with the live
// header interval in a child process, which then waits to be killed.
class KilledWriter {
public:
    KilledWriter(const fs::path& path, int blocks) {
        // Loaded before the fork, so the child only writes.
        { const SoundFileWriter warmUp(path, sampleRate); }
        // The pipe has to exist before the fork so that both processes share it. The child keeps
        // the write end and the parent the read end.
        if (::pipe(ready_.data()) != 0) {
            throw std::system_error(errno, std::generic_category(), "pipe");
        }
        // A failed fork leaves -1 here: the parent then closes the last write end,
        // waitUntilWritten reads end of file and returns false, and the destructor has no process
        // to end.
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready_[0]);
            try {
                SoundFileWriter writer(path, sampleRate, 1, SoundFileWriter::liveHeaderInterval);
                const std::vector<float> block(blockFrames, 0.25F);
                for (int index = 0; index < blocks; ++index) {
                    writer.write(block);
                }
                const char written = 'w';
                // Sent only after the last block went to the writer. The loop below keeps the
                // writer in scope, so its destructor never runs and cannot finish the header
                // before the kill.
                if (::write(ready_[1], &written, 1) != 1) {
                    ::_exit(2);
                }
                for (;;) {
                    ::pause();
                }
            } catch (...) {
                ::_exit(1);
            }
        }
        ::close(ready_[1]);
    }
    // Ends a child that kill() has not already ended, for example when an assertion left the test
    // early.
    ~KilledWriter() {
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        ::close(ready_[0]);
    }
    KilledWriter(const KilledWriter&) = delete;
    KilledWriter& operator=(const KilledWriter&) = delete;

    // Until the child has written every block; false when it died first.
    bool waitUntilWritten() const {
        char written = 0;
        ssize_t got = 0;
        do {
            got = ::read(ready_[0], &written, 1);
        } while (got < 0 && errno == EINTR);
        // A child that dies early closes the last write end, since the parent closed its own copy,
        // so read returns 0 instead of blocking forever.
        return got == 1;
    }
    // Call once, and only after waitUntilWritten returned true. Waiting for the child means it is
    // gone before the test looks at the file again.
    void kill() {
        ::kill(child_, SIGKILL);
        int status = 0;
        ::waitpid(child_, &status, 0);
        // The process id may be reused once it has been waited for, so the destructor must not
        // signal it.
        child_ = -1;
    }

private:
    std::array<int, 2> ready_{-1, -1};
    pid_t child_ = -1;
};

TEST(SoundFileWriterTest, AWriterKilledMidTakeLeavesAHeaderThatCountsAllButItsLastMoments) {
    const QTemporaryDir folder;
    const fs::path path = fs::path(folder.path().toStdString()) / "take.wav";
    constexpr int blocks = 137; // 1.37 s
    KilledWriter writer(path, blocks);
    ASSERT_TRUE(writer.waitUntilWritten());
    EXPECT_TRUE(SoundFileWriter::isBeingWritten(path));

    writer.kill();

    EXPECT_FALSE(SoundFileWriter::isBeingWritten(path));
    const qint64 written = blocks * blockFrames;
    // A reader that trusts the header, as every player does.
    const SoundFileReader reader(path);
    EXPECT_LE(reader.frameCount(), written);
    // 137 blocks of 160 frames make 21920. The header may lag behind that by one header interval,
    // turned from seconds into frames, plus one block.
    EXPECT_GE(reader.frameCount(),
              written - qint64(SoundFileWriter::liveHeaderInterval * sampleRate) - blockFrames);
    const std::optional<WavFileHeader> header = WavFileHeader::read(path);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->declaredFrames(), reader.frameCount());
    // All 21920 frames are in the file even where the declared count stops short of them.
    EXPECT_EQ(header->heldFrames(), written);
}

TEST(SoundFileWriterTest, OnlyAnOpenWriterCountsAsWriting) {
    const QTemporaryDir folder;
    const fs::path path = fs::path(folder.path().toStdString()) / "take.wav";
    {
        const SoundFileWriter writer(path, sampleRate);
        EXPECT_TRUE(SoundFileWriter::isBeingWritten(path));
    }
    EXPECT_FALSE(SoundFileWriter::isBeingWritten(path));
    EXPECT_FALSE(SoundFileWriter::isBeingWritten(path.parent_path() / "missing.wav"));
    // A symbolic link reads as not being written even while its target has an open writer, so the
    // writer below must live until the check.
    const fs::path link = path.parent_path() / "link.wav";
    fs::create_symlink(path, link);
    const SoundFileWriter writer(path, sampleRate);
    EXPECT_FALSE(SoundFileWriter::isBeingWritten(link));
}

} // namespace soundFileWriterTests
} // namespace
} // namespace velmora
