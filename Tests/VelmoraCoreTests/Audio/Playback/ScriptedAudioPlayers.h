/*
 * Supplies the toggle with fake players and lets the test steer and watch them. The factory adds a
 * shared state for each player it makes, the player updates that state, and the test reads it
 * through made() or calls its finished callback to act out the end of a file.
 */
#pragma once

#include "VelmoraCore/Audio/Playback/AudioFilePlayer.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace velmora::test {

// Players the test controls: which files open, whether they start, and when
// a file reaches its end.
class ScriptedAudioPlayers {
public:
    // Owned by both the player and the list, so it outlives the player.
    struct State {
        std::filesystem::path file;
        std::function<void()> finished;
        bool playing = false;
        bool alive = true;
    };

    static constexpr const char* unreadableDescription = "The file is not audio.";

    // Read when a player is made, so a change affects later players only.
    bool startSucceeds = true;
    std::set<std::filesystem::path> unreadable;

    AudioFilePlayerFactory factory() {
        // Captures this object, which must stay in place for as long as the factory is used.
        return [this](const std::filesystem::path& file, std::function<void()> finished) {
            if (unreadable.contains(file)) {
                throw std::runtime_error(unreadableDescription);
            }
            states_.push_back(std::make_shared<State>(State{file, std::move(finished)}));
            return std::make_unique<Player>(states_.back(), startSucceeds);
        };
    }
    const std::vector<std::shared_ptr<State>>& made() const { return states_; }
    // Both flags count, because destroying a player clears alive but leaves playing as it was.
    int playingCount() const {
        return static_cast<int>(std::ranges::count_if(
            states_, [](const auto& state) { return state->alive && state->playing; }));
    }

private:
    class Player final : public AudioFilePlayer {
    public:
        Player(std::shared_ptr<State> state, bool starts)
            : state_(std::move(state)), starts_(starts) {}
        ~Player() override { state_->alive = false; }
        bool play() override {
            state_->playing = starts_;
            return starts_;
        }
        void stop() override { state_->playing = false; }

    private:
        std::shared_ptr<State> state_;
        bool starts_;
    };

    std::vector<std::shared_ptr<State>> states_;
};

} // namespace velmora::test
