/*
 * Picks the batch path for a job by requiring a large machine, a usable local model and a long
 * enough job together; if one is missing, the native engine is used.
 */
#include "BatchTranscriptionPlanner.h"

namespace velmora::BatchTranscriptionPlanner {

bool isLargeMachine(const SystemCapabilityProfile& machine) {
    return machine.isAppleSilicon && machine.memoryGB >= minimumMemoryGB &&
           machine.logicalCPUCount >= minimumLogicalCPUCount;
}

BatchTranscriptionPlan plan(const SystemCapabilityProfile& capabilityProfile,
                            bool hasUsableLocalModel, const BatchTranscriptionWorkload& workload) {
    // An unknown duration counts as too short; 59 minutes stays native, 60 qualifies.
    const bool longEnough =
        workload.durationMinutes && *workload.durationMinutes >= minimumDurationMinutes;
    if (isLargeMachine(capabilityProfile) && hasUsableLocalModel && longEnough) {
        return BatchTranscriptionPlan::highThroughputLocalEligible;
    }
    return BatchTranscriptionPlan::nativeCurrentEngine;
}

} // namespace velmora::BatchTranscriptionPlanner
