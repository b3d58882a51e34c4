/*
 * Checks how a snapshot of the app that text goes into is built, named and compared. Each snapshot
 * holds an optional process id, identifier and name, and the tests treat an absent value and an
 * empty one as different where the class does. Cases sit in tables of plain snapshots, with a
 * label streamed into the failure message so that a failing row can be found. No state is shared
 * between tests.
 */
#include "VelmoraCore/Text/Insertion/TextInsertionTargetSnapshot.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {

using Target = TextInsertionTargetSnapshot;

// An empty name becomes an absent one here, so this helper can't express a name that is present
// but empty. A test that needs that builds the target by hand, and one that needs a process id
// does too.
Target byIdentifier(const QString& identifier, const QString& name = {}) {
    return {std::nullopt, identifier, name.isEmpty() ? std::nullopt : std::optional<QString>(name)};
}

TEST(TextInsertionTargetSnapshotTests, IsBuiltFromAContextWithoutItsWindowTitle) {
    const FrontmostAppContext context{42, QStringLiteral("org.gnome.TextEditor"),
                                      QStringLiteral("Text Editor"), QStringLiteral("notes.txt")};
    EXPECT_EQ(Target::fromFrontmostApp(context),
              (Target{42, QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor")}));
    // Having no frontmost app is valid input and gives a snapshot with all three values absent,
    // not an error.
    EXPECT_EQ(Target::fromFrontmostApp(std::nullopt), Target{});
}

TEST(TextInsertionTargetSnapshotTests, DisplayNamePrefersTheNameThenTheIdentifier) {
    struct Case {
        const char* behaviour;
        Target target;
        QString expected;
    };
    // The two fallbacks differ: an empty name is passed over for the identifier, but an empty
    // identifier is returned as it is. The generic wording appears only when both are absent.
    const Case cases[] = {
        {"name wins",
         {1, QStringLiteral("firefox"), QStringLiteral("Firefox")},
         QStringLiteral("Firefox")},
        {"empty name falls to the identifier",
         {1, QStringLiteral("firefox"), QString()},
         QStringLiteral("firefox")},
        {"an empty identifier is still used", {1, QString(), std::nullopt}, QString()},
        {"nothing names it", {1, std::nullopt, std::nullopt}, QStringLiteral("the current app")},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(testCase.target.displayName(), testCase.expected) << testCase.behaviour;
    }
}

TEST(TextInsertionTargetSnapshotTests, HasApplicationIdentityWhenAnythingButABlankIdentifier) {
    EXPECT_TRUE((Target{7, std::nullopt, std::nullopt}).hasApplicationIdentity());
    EXPECT_TRUE(byIdentifier(QStringLiteral("gedit")).hasApplicationIdentity());
    // A name counts by being present, even when empty, whereas an identifier of white space alone
    // does not count.
    EXPECT_TRUE((Target{std::nullopt, std::nullopt, QString()}).hasApplicationIdentity());
    EXPECT_FALSE(byIdentifier(QStringLiteral(" \n")).hasApplicationIdentity());
    EXPECT_FALSE(Target{}.hasApplicationIdentity());
}

TEST(TextInsertionTargetSnapshotTests, SameApplicationByProcessThenIdentifierThenName) {
    struct Case {
        const char* behaviour;
        Target target;
        std::optional<Target> other;
        bool expected;
    };
    // When both sides have a process id it settles the matter: 5 and 5 match despite identifiers a
    // and b, while 5 and 6 differ despite sharing a. Otherwise trimmed identifiers are compared,
    // and names come in when an identifier is blank, so "Notes" equals "Notes ".
    const Case cases[] = {
        {"same process, different identifiers",
         {5, QStringLiteral("a"), std::nullopt},
         Target{5, QStringLiteral("b"), std::nullopt},
         true},
        {"different processes, same identifier",
         {5, QStringLiteral("a"), std::nullopt},
         Target{6, QStringLiteral("a"), std::nullopt},
         false},
        {"identifiers compared trimmed", byIdentifier(QStringLiteral(" gedit ")),
         byIdentifier(QStringLiteral("gedit")), true},
        {"identifiers are case-sensitive", byIdentifier(QStringLiteral("Gedit")),
         byIdentifier(QStringLiteral("gedit")), false},
        {"names when an identifier is blank",
         byIdentifier(QStringLiteral(" "), QStringLiteral("Notes")),
         byIdentifier(QStringLiteral("notes"), QStringLiteral("Notes ")), true},
        {"a process alone never matches by name",
         {5, std::nullopt, std::nullopt},
         Target{std::nullopt, std::nullopt, QStringLiteral("Notes")},
         false},
        {"no other", byIdentifier(QStringLiteral("gedit")), std::nullopt, false},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(testCase.target.isSameApplication(testCase.other), testCase.expected)
            << testCase.behaviour;
    }
}

TEST(TextInsertionTargetSnapshotTests, MatchesANonBlankIdentifierOnceTrimmed) {
    const Target target = byIdentifier(QStringLiteral("com.dantrel.direct "));
    EXPECT_TRUE(target.matches(QStringLiteral("com.dantrel.direct")));
    EXPECT_FALSE(target.matches(QStringLiteral("com.dantrel.app")));
    EXPECT_FALSE(target.matches(std::nullopt));
    // Two equal blank strings still don't match, so an unidentified app can't be taken for another
    // one.
    EXPECT_FALSE(byIdentifier(QStringLiteral(" ")).matches(QStringLiteral(" ")));
}

} // namespace
} // namespace velmora
