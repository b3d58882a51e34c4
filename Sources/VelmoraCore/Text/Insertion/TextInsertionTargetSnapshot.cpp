/*
 * Builds an application's identity from an optional context and compares identities by the
 * strongest evidence both sides hold. All three fields are optional, so each query settles what a
 * missing or blank one means. Comparisons pass text through nonBlankText first, whereas isUnnamed
 * looks only at presence.
 */
#include "TextInsertionTargetSnapshot.h"

#include "VelmoraCore/Support/NonBlankText.h"

namespace velmora {

TextInsertionTargetSnapshot TextInsertionTargetSnapshot::fromFrontmostApp(
    const std::optional<FrontmostAppContext>& frontmostApp) {
    if (!frontmostApp) {
        return {};
    }
    return {frontmostApp->processIdentifier, frontmostApp->bundleIdentifier,
            frontmostApp->applicationName};
}

QString TextInsertionTargetSnapshot::displayName() const {
    if (applicationName && !applicationName->isEmpty()) {
        return *applicationName;
    }
    if (bundleIdentifier) {
        return *bundleIdentifier;
    }
    return QStringLiteral("the current app");
}

// Not the opposite of isUnnamed: a snapshot holding nothing but a blank identifier gives false
// from both.
bool TextInsertionTargetSnapshot::hasApplicationIdentity() const {
    return processIdentifier.has_value() || nonBlankText(bundleIdentifier).has_value() ||
           applicationName.has_value();
}

bool TextInsertionTargetSnapshot::isUnnamed() const {
    return !processIdentifier && !bundleIdentifier && !applicationName;
}

bool TextInsertionTargetSnapshot::isSameApplication(
    const std::optional<TextInsertionTargetSnapshot>& other) const {
    if (!other) {
        return false;
    }
    // Two process identifiers settle it alone: 10 against 12 is false even when the bundle
    // identifiers agree.
    if (processIdentifier && other->processIdentifier) {
        return *processIdentifier == *other->processIdentifier;
    }
    const auto identifier = nonBlankText(bundleIdentifier);
    const auto otherIdentifier = nonBlankText(other->bundleIdentifier);
    if (identifier && otherIdentifier) {
        return *identifier == *otherIdentifier;
    }
    const auto name = nonBlankText(applicationName);
    const auto otherName = nonBlankText(other->applicationName);
    if (name && otherName) {
        return *name == *otherName;
    }
    // No kind of evidence is present on both sides, so two empty snapshots are not the same
    // application, although operator== finds them equal.
    return false;
}

bool TextInsertionTargetSnapshot::matches(
    const std::optional<QString>& otherBundleIdentifier) const {
    const auto identifier = nonBlankText(bundleIdentifier);
    const auto otherIdentifier = nonBlankText(otherBundleIdentifier);
    return identifier && otherIdentifier && *identifier == *otherIdentifier;
}

} // namespace velmora
