#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// Which path a long local job takes.
enum class BatchTranscriptionPlan {
    // The engine of the current backend.
    nativeCurrentEngine,
    // The job may go to the managed batch runtime.
    highThroughputLocalEligible,
};

inline constexpr std::array allBatchTranscriptionPlans{
    BatchTranscriptionPlan::nativeCurrentEngine,
    BatchTranscriptionPlan::highThroughputLocalEligible,
};

QString toRawValue(BatchTranscriptionPlan plan);
std::optional<BatchTranscriptionPlan> batchTranscriptionPlanFromRawValue(const QString& rawValue);

} // namespace velmora
