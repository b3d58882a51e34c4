#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace kestrune {

// Stage timings, speed and memory of one recognition run.
struct ASRPerformanceMetrics {
    // Seconds spent in each stage and in the whole run.
    double preprocessorTime = 0;
    double encoderTime = 0;
    double decoderTime = 0;
    double totalProcessingTime = 0;
    // How many times faster than real time.
    float rtfx = 0;
    float peakMemoryMB = 0;
    // Percent, when known.
    std::optional<float> gpuUtilization;

    friend bool operator==(const ASRPerformanceMetrics&, const ASRPerformanceMetrics&) = default;

    // The object with the seven keys named as the fields; `gpuUtilization`
    // only when known.
    nlohmann::json toJson() const;
    // Throws nlohmann::json::exception when one of the six required keys is
    // missing or a value is not a number.
    static ASRPerformanceMetrics fromJson(const nlohmann::json& object);

    // Eight lines: "Performance Metrics:", then the stages ("- Encoder:
    // 1.500s"), the speed, the peak memory and the GPU use ("N/A" when
    // unknown); no line feed at the end.
    std::string summary() const;
};

} // namespace kestrune
