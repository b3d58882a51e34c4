#pragma once

#include <filesystem>
#include <functional>
#include <memory>

namespace velmora {

// One audio file opened for playing. A player is made for one file by an
// AudioFilePlayerFactory, which hands it the callback to call once the file
// has played to its end (from any thread, never after the player is gone).
class AudioFilePlayer {
public:
    virtual ~AudioFilePlayer() = default;

    // Starts playing; answers whether it started.
    virtual bool play() = 0;
    // Ends playing; harmless when nothing plays.
    virtual void stop() = 0;
};

// Opens `file` for playing, with `finished` as its end-of-file callback;
// throws what kept the file from opening as audio.
using AudioFilePlayerFactory = std::function<std::unique_ptr<AudioFilePlayer>(
    const std::filesystem::path& file, std::function<void()> finished)>;

} // namespace velmora
