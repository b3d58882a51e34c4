#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

// What onboarding's ready step shows, derived from the flow's state and the
// live permission statuses whenever it draws.
namespace OnboardingReadyRules {

// One pill of the setup summary: a symbol and its label.
struct Pill {
    QString icon;
    QString label;

    bool operator==(const Pill&) const = default;
};

// Microphone, output, trigger and mode, in that order.
QList<Pill> setupPills(bool accessibilityGranted, bool inputMonitoringGranted,
                       const QString& hotkeyDisplayString, const QUuid& mode);
// "Smart mode", "Voice mode", or "Mode set" for any other mode.
QString readyModeLabel(const QUuid& mode);
// The passing test dictation's text without surrounding white space; none
// when there is no text left.
std::optional<QString> firstDictationPreview(const std::optional<QString>& verifiedPreview);

} // namespace OnboardingReadyRules
} // namespace velmora
