#pragma once

#include "Kestrune/Diarizer/Clustering/SpeakerManager.h"
#include "Support/ManualWallClock.h"
#include "Support/RecordingLogSink.h"
#include "Support/TestEmbeddings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kestrune::test {

// A speaker database with the online diarizer's default thresholds, a
// manual clock and a recording log sink.
class SpeakerManagerFixture : public ::testing::Test {
protected:
    static constexpr float speakerThreshold = 0.84f;
    static constexpr float embeddingThreshold = 0.56f;

    SpeakerManager makeManager() const {
        return SpeakerManager(speakerThreshold, embeddingThreshold, 1.0f, 2.0f, clock);
    }

    // The database's lines as (level, message), in order.
    std::vector<std::pair<LogLevel, std::string>> lines() const {
        std::vector<std::pair<LogLevel, std::string>> result;
        for (const RecordedLogEntry& entry : logs.sink().entries()) {
            if (entry.category == "SpeakerManager") {
                result.emplace_back(entry.level, entry.message);
            }
        }
        return result;
    }

    // A speaker as a caller hands it in, with a 256-value embedding.
    Speaker knownSpeaker(const std::string& id, std::size_t axis = 0,
                         bool isPermanent = false) const {
        Speaker speaker(id, "Known " + id, TestEmbeddings::axis(axis), 1.0f, std::nullopt,
                        std::nullopt, isPermanent, *clock);
        return speaker;
    }

    std::shared_ptr<ManualWallClock> clock = std::make_shared<ManualWallClock>();
    RecordingLogSink::Installation logs = RecordingLogSink::install();
};

} // namespace kestrune::test
