#pragma once

#include "VelmoraCore/Engines/Batch/BatchTranscriptionPlan.h"
#include "VelmoraCore/Engines/Batch/BatchTranscriptionWorkload.h"
#include "VelmoraCore/Engines/Selection/SystemCapabilityProfile.h"

// Decides whether a long local job may go to the managed batch runtime.
namespace velmora::BatchTranscriptionPlanner {

inline constexpr qint64 minimumMemoryGB = 32;
inline constexpr qint64 minimumLogicalCPUCount = 10;
inline constexpr qint64 minimumDurationMinutes = 60;

// A machine that runs the on-device models with at least 32 GB and 10
// logical processors.
bool isLargeMachine(const SystemCapabilityProfile& machine);

// Eligible on a large machine with a usable local model for a job of at
// least 60 known minutes; native otherwise, whatever the kind of job.
BatchTranscriptionPlan plan(const SystemCapabilityProfile& capabilityProfile,
                            bool hasUsableLocalModel, const BatchTranscriptionWorkload& workload);

} // namespace velmora::BatchTranscriptionPlanner
