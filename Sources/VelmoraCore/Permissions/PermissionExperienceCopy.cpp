/*
 * Builds the sentences that explain the microphone requirement and the optional upgrades. The
 * composing functions compare the incoming names with three constant lists and use a specially
 * written sentence on a match; other non-empty lists go through joinedList into a general
 * sentence. optionalUpgradeSummary puts its opening before upgradeSentence, while
 * microphoneBlockingSummary assembles its own variants.
 */
#include "PermissionExperienceCopy.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Permissions/PermissionNames.h"

namespace velmora::PermissionExperienceCopy {

namespace {

const QString& product() {
    return AppBranding::displayName;
}

// Order and length count: Keyboard Access followed by Paste Access matches none of the constant
// lists and gets the general wording. PermissionSummary::missingRecommendedPermissions appends in
// the order expected here.
bool isExactly(const QStringList& names, const QStringList& expected) {
    return names == expected;
}

// These lists are built from constexpr names, so they do not depend on the initialisation order of
// other source files.
const QStringList accessibilityOnly{PermissionNames::accessibility};
const QStringList inputMonitoringOnly{PermissionNames::inputMonitoring};
const QStringList accessibilityAndInputMonitoring{PermissionNames::accessibility,
                                                  PermissionNames::inputMonitoring};

// "a", "a and b", "a, b, and c"; "optional permissions" for no names.
QString joinedList(const QStringList& names) {
    // first() and last() need a non-empty list, so size 0 is answered before either is called.
    switch (names.size()) {
    case 0:
        return QStringLiteral("optional permissions");
    case 1:
        return names.first();
    case 2:
        return names.first() + QStringLiteral(" and ") + names.last();
    default:
        // first(size - 1) leaves out the last name: for a, b and c it joins "a, b", and then ",
        // and c" is added.
        return names.first(names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(", and ") +
               names.last();
    }
}

} // namespace

QString requiredVsOptionalSummary() {
    // Built once on the first call, which C++ makes thread-safe for a local static; a product name
    // changed after that would not show up here.
    static const QString text =
        QStringLiteral("Microphone is required to record. Paste access adds direct paste, and "
                       "keyboard access adds the global hotkey outside ") +
        product() + u'.';
    return text;
}

QString microphoneOnlyRequiredCallout() {
    static const QString text =
        QStringLiteral("Microphone is the only permission ") + product() +
        QStringLiteral(" needs to record. Paste access and keyboard access are optional "
                       "upgrades you can enable now or later.");
    return text;
}

QString accessibilityRowTitle() {
    return QStringLiteral("Allow Paste Access");
}

QString accessibilityRowSubtitle() {
    return QStringLiteral(
        "Pastes each transcription into the focused app — otherwise it's only copied to the "
        "clipboard.");
}

std::optional<QString> accessibilityRowBadge() {
    // The optional returned here always holds a value.
    return QStringLiteral("Recommended");
}

QString accessibilityDeniedHint() {
    static const QString text =
        QStringLiteral("Still off? Paste access comes from the X display's XTest extension; "
                       "start ") +
        product() + QStringLiteral(" in an X11 session to use it.");
    return text;
}

// Meant for a non-empty list: an empty one matches no constant and reads "You can enable optional
// permissions later." optionalUpgradeSummary answers the empty case before calling this.
QString upgradeSentence(const QStringList& missingOptionalPermissions) {
    if (isExactly(missingOptionalPermissions, accessibilityOnly)) {
        return QStringLiteral("Add paste access later if you want ") + product() +
               QStringLiteral(" to paste directly into apps.");
    }
    if (isExactly(missingOptionalPermissions, inputMonitoringOnly)) {
        return QStringLiteral(
                   "Add keyboard access later if you want the global hotkey to work outside ") +
               product() + u'.';
    }
    if (isExactly(missingOptionalPermissions, accessibilityAndInputMonitoring)) {
        return QStringLiteral("Add paste access for auto-paste and keyboard access for the "
                              "global hotkey whenever you want those upgrades.");
    }
    // A list with only System Audio, for example, gives "You can enable System Audio later."
    return QStringLiteral("You can enable ") + joinedList(missingOptionalPermissions) +
           QStringLiteral(" later.");
}

QString optionalUpgradeSummary(const QStringList& missingOptionalPermissions) {
    if (missingOptionalPermissions.isEmpty()) {
        return QStringLiteral("Recording is ready.");
    }
    return QStringLiteral("Recording is ready now. ") + upgradeSentence(missingOptionalPermissions);
}

QString microphoneBlockingSummary(const QStringList& recommendedPermissions) {
    const QString opening = QStringLiteral("Microphone access is required before ") + product() +
                            QStringLiteral(" can record your voice.");
    // Neither this fragment nor the next ends with a full stop, so each can close a sentence alone
    // or be joined to the other with ", and ".
    const QString accessibilityLater =
        QStringLiteral("Paste access can be enabled later for direct paste into apps");
    const QString inputMonitoringLater =
        QStringLiteral("Keyboard access can be enabled later for the global hotkey outside ") +
        product();
    if (recommendedPermissions.isEmpty()) {
        return opening;
    }
    if (isExactly(recommendedPermissions, accessibilityOnly)) {
        return opening + u' ' + accessibilityLater + u'.';
    }
    if (isExactly(recommendedPermissions, inputMonitoringOnly)) {
        return opening + u' ' + inputMonitoringLater + u'.';
    }
    if (isExactly(recommendedPermissions, accessibilityAndInputMonitoring)) {
        return opening + u' ' + accessibilityLater + QStringLiteral(", and ") +
               inputMonitoringLater + u'.';
    }
    // The opening already ends with a full stop, so whatever is added after it begins with a
    // space.
    return opening + QStringLiteral(" You can enable ") + joinedList(recommendedPermissions) +
           QStringLiteral(" later.");
}

} // namespace velmora::PermissionExperienceCopy
