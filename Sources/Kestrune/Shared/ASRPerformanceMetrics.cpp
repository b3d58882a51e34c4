/*
 * Writes the metrics of a run to JSON, reads them back and prints them as text. toJson and
 * fromJson must agree on the key names, because fromJson requires six of them; the GPU use alone
 * may be absent in both directions.
 */
#include "ASRPerformanceMetrics.h"

#include "JsonFields.h"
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
    // An unknown value leaves the key out instead of writing 0, so a reader can tell it from a
    // measured 0.
    if (gpuUtilization) {
        object["gpuUtilization"] = FloatText::asJsonNumber(*gpuUtilization);
    }
    return object;
}

ASRPerformanceMetrics ASRPerformanceMetrics::fromJson(const nlohmann::json& object) {
    ASRPerformanceMetrics metrics;
    metrics.preprocessorTime = JsonFields::requiredNumber(object, "preprocessorTime");
    metrics.encoderTime = JsonFields::requiredNumber(object, "encoderTime");
    metrics.decoderTime = JsonFields::requiredNumber(object, "decoderTime");
    metrics.totalProcessingTime = JsonFields::requiredNumber(object, "totalProcessingTime");
    metrics.rtfx = JsonFields::requiredFloat(object, "rtfx");
    metrics.peakMemoryMB = JsonFields::requiredFloat(object, "peakMemoryMB");
    // An explicit null counts as unknown, just like a missing key. The contains test has to come
    // first, because at() throws when the key is missing.
    if (object.contains("gpuUtilization") && !object.at("gpuUtilization").is_null()) {
        metrics.gpuUtilization = JsonFields::requiredFloat(object, "gpuUtilization");
    }
    return metrics;
}

std::string ASRPerformanceMetrics::summary() const {
    // Tests whether a value is present, not whether it is nonzero, so a measured 0 still prints as
    // a percentage.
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
