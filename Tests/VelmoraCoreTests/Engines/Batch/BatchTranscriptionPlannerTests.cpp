/*
 * Checks which jobs BatchTranscriptionPlanner sends to the high-throughput local runtime, and how
 * a plan is converted to and from its raw text.
 */
#include "VelmoraCore/Engines/Batch/BatchTranscriptionPlanner.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Plan = BatchTranscriptionPlan;

TEST(BatchTranscriptionPlannerTests, OnlyLongJobsOnLargeMachinesWithAModelGoToTheBatchRuntime) {
    // Memory and processor count sit exactly on their limits, so the rows with 31 GB or 9
    // processors each miss by one.
    const SystemCapabilityProfile large{
        .isAppleSilicon = true, .memoryGB = 32, .logicalCPUCount = 10};
    // Each refused row breaks a single condition and meets the others. The limit on length is
    // inclusive: 60 minutes qualify, 59 do not, and an unknown duration counts as not long enough.
    // The rows on weaker machines use 600 minutes, so length cannot be what refuses them.
    const struct {
        const char* name;
        SystemCapabilityProfile machine;
        bool hasModel;
        BatchTranscriptionWorkload workload;
        Plan plan;
    } cases[] = {
        {"an hour on the smallest large machine", large, true,
         BatchTranscriptionWorkload::fileImport(60), Plan::highThroughputLocalEligible},
        {"59 minutes", large, true, BatchTranscriptionWorkload::fileImport(59),
         Plan::nativeCurrentEngine},
        {"meeting track of two hours", large, true, BatchTranscriptionWorkload::meetingTrack(120),
         Plan::highThroughputLocalEligible},
        {"unknown duration", large, true, BatchTranscriptionWorkload::meetingImport(std::nullopt),
         Plan::nativeCurrentEngine},
        {"31 GB",
         {.isAppleSilicon = true, .memoryGB = 31, .logicalCPUCount = 16},
         true,
         BatchTranscriptionWorkload::fileImport(600),
         Plan::nativeCurrentEngine},
        {"9 processors",
         {.isAppleSilicon = true, .memoryGB = 64, .logicalCPUCount = 9},
         true,
         BatchTranscriptionWorkload::fileImport(600),
         Plan::nativeCurrentEngine},
        {"CPU without on-device model support",
         {.isAppleSilicon = false, .memoryGB = 64, .logicalCPUCount = 32},
         true,
         BatchTranscriptionWorkload::fileImport(600),
         Plan::nativeCurrentEngine},
        {"no usable local model", large, false, BatchTranscriptionWorkload::fileImport(600),
         Plan::nativeCurrentEngine},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(
            BatchTranscriptionPlanner::plan(testCase.machine, testCase.hasModel, testCase.workload),
            testCase.plan);
    }
}

TEST(BatchTranscriptionPlannerTests, PlanRawValuesAreTheCaseNames) {
    EXPECT_EQ(toRawValue(Plan::nativeCurrentEngine), "nativeCurrentEngine");
    EXPECT_EQ(batchTranscriptionPlanFromRawValue("highThroughputLocalEligible"),
              Plan::highThroughputLocalEligible);
    // Only a full name is accepted; a mere beginning of one yields no value instead of some
    // default plan.
    EXPECT_EQ(batchTranscriptionPlanFromRawValue("native"), std::nullopt);
}

} // namespace
} // namespace velmora
