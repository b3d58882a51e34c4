/*
 * Makes the audio files that tests read, by running sox and ffmpeg as child processes and writing
 * a few files by hand. shared() builds the whole set on first use in one temporary folder and
 * hands the same paths to later callers. Both tools must therefore be on the PATH. Separate
 * helpers give tests folders of their own and list streaming files left in the temporary
 * directory.
 */
#include "AudioFixtures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

namespace kestrune::test {

// Runs one command, looked up on the PATH, and waits for it to end. The fatal assertions need a
// void function and return from this one alone, so a caller carries on after a failure that has
// been recorded.
void runTool(const std::vector<std::string>& arguments) {
    // The pointers borrow from `arguments`, and execvp needs the closing null. The array is built
    // before fork so that the child need not allocate memory.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0) << "cannot fork for " << arguments.front();
    if (child == 0) {
        // With all three streams on /dev/null the tool can neither wait for input nor clutter the
        // test output. If execvp returns, it has failed, and _exit ends the child without running
        // the parent's exit handlers or flushing its copied buffers.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A tool killed by a signal has no exit status to read, so WIFEXITED is tested first.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << arguments.front() << " failed while making a fixture";
}

std::filesystem::path makeTemporaryFolder(const std::string& name) {
    // Shared by all names and atomic, so two calls in one process get different folders even with
    // the same name or from different threads.
    static std::atomic<int> counter = 0;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         "kestrune-audio-tests" /
                                         (name + "-" + std::to_string(counter.fetch_add(1)));
    std::filesystem::create_directories(folder);
    return folder;
}

std::vector<std::string> streamingLeftovers() {
    std::vector<std::string> names;
    // Looks at the top level of the temporary directory, and lists entries whichever process made
    // them.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("kestrune-streaming-")) {
            names.push_back(name);
        }
    }
    return names;
}

namespace {

AudioFixtures makeFixtures() {
    const std::filesystem::path folder = makeTemporaryFolder("fixtures");
    // Filled by position, so the order of these paths must follow the order of the struct's
    // members.
    AudioFixtures fixtures{folder / "mono16k.wav", folder / "stereo44k.wav", folder / "six.wav",
                           folder / "eight.wav",   folder / "tone.m4a",      folder / "tone.mp3",
                           folder / "empty.wav",   folder / "truncated.wav", folder / "text.wav",
                           folder / "video.mp4"};
    runTool({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", fixtures.mono16k.string(), "synth",
             "1", "sine", "440", "vol", "0.5"});
    runTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", fixtures.stereo44k.string(),
             "synth", "2", "sine", "440", "sine", "660", "vol", "0.5"});
    runTool({"sox", "-n", "-r", "48000", "-c", "6", "-b", "16", fixtures.sixChannels.string(),
             "synth", "1", "sine", "300", "vol", "0.5"});
    runTool({"sox", "-n", "-r", "96000", "-c", "8", "-b", "24", fixtures.eightChannels.string(),
             "synth", "1", "sine", "500", "vol", "0.5"});
    runTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=48000:duration=1", "-c:a", "aac",
             fixtures.m4a48k.string()});
    runTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=44100:duration=1", "-c:a", "libmp3lame",
             fixtures.mp3.string()});
    // Trimming to a length of 0 leaves a valid WAV file with no samples.
    runTool({"sox", "-n", "-r", "16000", "-c", "1", "-b", "16", fixtures.emptyWav.string(), "trim",
             "0", "0"});
    // An MP4 with a picture track and no sound, for the case of a readable container without
    // audio.
    runTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
             "testsrc=duration=1:size=64x64:rate=10", "-c:v", "mpeg4",
             fixtures.videoOnly.string()});
    {
        // Needs the stereo file made above. Its samples alone take 2 s * 44100 * 2 channels * 2
        // bytes = 352800 bytes, so the first 10000 keep the header and cut off most of the sound.
        std::ifstream whole(fixtures.stereo44k, std::ios::binary);
        std::vector<char> head(10000);
        whole.read(head.data(), std::streamsize(head.size()));
        std::ofstream(fixtures.truncatedWav, std::ios::binary)
            .write(head.data(), std::streamsize(head.size()));
    }
    // The name says WAV while the content does not, so a reader that trusts the extension is
    // caught out.
    std::ofstream(fixtures.textAsWav) << "These are words, not audio.\n";
    return fixtures;
}

} // namespace

const AudioFixtures& AudioFixtures::shared() {
    // A local static is initialised once even when threads arrive together; the others wait until
    // the files are made. The reference stays valid until the program exits.
    static const AudioFixtures fixtures = makeFixtures();
    return fixtures;
}

} // namespace kestrune::test
