/*
 * Converts batch plans to and from their text form. The texts equal the enumerator names, so
 * renaming one there makes values written earlier unreadable.
 */
#include "BatchTranscriptionPlan.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(BatchTranscriptionPlan plan) {
    switch (plan) {
    case BatchTranscriptionPlan::nativeCurrentEngine:
        return QStringLiteral("nativeCurrentEngine");
    case BatchTranscriptionPlan::highThroughputLocalEligible:
        return QStringLiteral("highThroughputLocalEligible");
    }
    Q_UNREACHABLE();
    return {};
}

// A new plan must also be added to allBatchTranscriptionPlans, the list searched here.
std::optional<BatchTranscriptionPlan> batchTranscriptionPlanFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allBatchTranscriptionPlans, rawValue);
}

} // namespace velmora
