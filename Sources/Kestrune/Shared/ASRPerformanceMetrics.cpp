#include "ASRPerformanceMetrics.h"

#include "Text/FloatText.h"

#include <nlohmann/json.hpp>

namespace kestrune {

nlohmann::json ASRPerformanceMetrics::toJson() const {
    nlohmann::json object = {
        {"preprocessorTime", preprocessorTime},
        {"encoderTime", encoderTime},
        {"decoderTime", decoderTime},
        {"totalProcessingTime", totalProcessingTime},
        {"rtfx", FloatText::asJsonNumber(rtfx)},
        {"peakMemoryMB", FloatText::asJsonNumber(peakMemoryMB)},
    };
    if (gpuUtilization) {
        object["gpuUtilization"] = FloatText::asJsonNumber(*gpuUtilization);
    }
    return object;
}

namespace {

// The number under `key`; numbers only, so a text or a Boolean fails rather
// than being converted.
double requiredNumber(const nlohmann::json& object, const char* key) {
    const nlohmann::json& value = object.at(key);
    if (!value.is_number()) {
        throw nlohmann::json::type_error::create(
            302, std::string("type must be number, but is ") + value.type_name() + " for " + key,
            &value);
    }
    return value.get<double>();
}

} // namespace

ASRPerformanceMetrics ASRPerformanceMetrics::fromJson(const nlohmann::json& object) {
    ASRPerformanceMetrics metrics;
    metrics.preprocessorTime = requiredNumber(object, "preprocessorTime");
    metrics.encoderTime = requiredNumber(object, "encoderTime");
    metrics.decoderTime = requiredNumber(object, "decoderTime");
    metrics.totalProcessingTime = requiredNumber(object, "totalProcessingTime");
    metrics.rtfx = static_cast<float>(requiredNumber(object, "rtfx"));
    metrics.peakMemoryMB = static_cast<float>(requiredNumber(object, "peakMemoryMB"));
    if (object.contains("gpuUtilization") && !object.at("gpuUtilization").is_null()) {
        metrics.gpuUtilization = static_cast<float>(requiredNumber(object, "gpuUtilization"));
    }
    return metrics;
}

std::string ASRPerformanceMetrics::summary() const {
    const std::string gpu =
        gpuUtilization ? FloatText::fixed(*gpuUtilization, 1) + "%" : std::string("N/A");
    return "Performance Metrics:\n"
           "- Preprocessor: " +
           FloatText::fixed(preprocessorTime, 3) +
           "s\n- Encoder: " + FloatText::fixed(encoderTime, 3) +
           "s\n- Decoder: " + FloatText::fixed(decoderTime, 3) +
           "s\n- Total: " + FloatText::fixed(totalProcessingTime, 3) +
           "s\n- RTFx: " + FloatText::fixed(rtfx, 1) +
           "x real-time\n- Peak Memory: " + FloatText::fixed(peakMemoryMB, 1) +
           " MB\n- GPU Utilization: " + gpu;
}

} // namespace kestrune
