/*
 * Builds the default verdict and converts verdicts to and from JSON, leaving each finding to
 * encode and decode itself.
 */
#include "TranscriptionQualityReport.h"

#include <QJsonArray>

namespace velmora {

namespace {
const QString stateKey = QStringLiteral("state");
const QString issuesKey = QStringLiteral("issues");
} // namespace

TranscriptionQualityReport TranscriptionQualityReport::good() {
    // The member initialisers supply the good state and the empty list.
    return {};
}

QJsonObject TranscriptionQualityReport::toJson() const {
    QJsonArray encodedIssues;
    for (const auto& issue : issues) {
        encodedIssues.append(issue.toJson());
    }
    return QJsonObject{{stateKey, toRawValue(state)}, {issuesKey, encodedIssues}};
}

std::optional<TranscriptionQualityReport>
TranscriptionQualityReport::fromJson(const QJsonObject& object) {
    const auto stateValue = object.value(stateKey);
    const auto issuesValue = object.value(issuesKey);
    if (!stateValue.isString() || !issuesValue.isArray()) {
        return std::nullopt;
    }
    const auto state = transcriptQualityStateFromRawValue(stateValue.toString());
    if (!state) {
        return std::nullopt;
    }
    TranscriptionQualityReport report{*state, {}};
    // Two valid findings followed by a number give no report at all, so a caller never receives a
    // shortened list. An empty array is valid, and the state is not checked against the number of
    // findings.
    for (const auto& element : issuesValue.toArray()) {
        if (!element.isObject()) {
            return std::nullopt;
        }
        const auto issue = TranscriptionQualityIssue::fromJson(element.toObject());
        if (!issue) {
            return std::nullopt;
        }
        report.issues.append(*issue);
    }
    return report;
}

} // namespace velmora
