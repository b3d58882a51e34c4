#pragma once

#include "VelmoraCore/Engines/Whisper/WhisperAdvancedParams.h"
#include "VelmoraCore/Engines/Whisper/WhisperContext.h"
#include "VelmoraCore/Engines/Whisper/WhisperSampleDecoder.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <utility>
#include <vector>

namespace velmora::test {

// One decode a scripted decoder was asked for.
struct RecordedDecode {
    std::span<const float> samples;
    std::optional<QString> language;
    WhisperAdvancedParams advanced;
    ContinuousClock::Duration timeout{};
};

using DecodeOutput = WhisperContext::TranscriptionOutput;

// What the decoder hears in one window: a text, with one segment holding it
// from `start` to `end` unless segments are switched off.
inline DecodeOutput heard(const QString& text, std::optional<QString> language = std::nullopt,
                          double start = 0.0, double end = 1.0) {
    return DecodeOutput{text.trimmed(), {{start, end, text}}, std::move(language)};
}

inline DecodeOutput heardWithoutSegments(const QString& text,
                                         std::optional<QString> language = std::nullopt) {
    return DecodeOutput{text.trimmed(), {}, std::move(language)};
}

inline DecodeOutput heardNothing() {
    return DecodeOutput{};
}

// Answers decodes in order from a script of steps; each step returns an
// output or throws. Records every decode. A decode beyond the script uses
// the fallback step, else fails the test with std::logic_error.
class ScriptedWhisperSampleDecoder final : public WhisperSampleDecoder {
public:
    using Step = std::function<DecodeOutput(const RecordedDecode&)>;

    ScriptedWhisperSampleDecoder& then(Step step) {
        steps_.push_back(std::move(step));
        return *this;
    }
    ScriptedWhisperSampleDecoder& thenReturn(DecodeOutput output) {
        return then([output](const RecordedDecode&) { return output; });
    }
    template <typename Error>
    ScriptedWhisperSampleDecoder& thenThrow(Error error) {
        return then([error](const RecordedDecode&) -> DecodeOutput { throw error; });
    }
    void otherwise(Step step) { fallback_ = std::move(step); }

    const std::vector<RecordedDecode>& decodes() const { return decodes_; }

    QCoro::Task<DecodeOutput> decode(std::span<const float> samples,
                                     std::optional<QString> language,
                                     WhisperAdvancedParams advanced,
                                     ContinuousClock::Duration timeout,
                                     std::stop_token /*stopToken*/) override {
        decodes_.push_back({samples, std::move(language), std::move(advanced), timeout});
        Step step = fallback_;
        if (!steps_.empty()) {
            step = std::move(steps_.front());
            steps_.pop_front();
        }
        if (!step) {
            throw std::logic_error("decode beyond the script");
        }
        DecodeOutput output = step(decodes_.back());
        co_return output;
    }

private:
    std::deque<Step> steps_;
    Step fallback_;
    std::vector<RecordedDecode> decodes_;
};

} // namespace velmora::test
