/*
 * Checks the decision between doing nothing, copying and pasting when text is ready to be
 * delivered. Situation holds every input of the planner with values that lead to a paste, so a
 * case states only what it changes, and plan() passes them on together with this program's
 * identifier. The first test fixes the order of the rules, the second calls the target check
 * directly, and the third covers applications the desktop cannot name. A copy carries its reason,
 * including both targets when the focus moved.
 */
#include "VelmoraCore/Text/Insertion/TextInsertionPlanner.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {
namespace textInsertionPlannerTests {

using Target = TextInsertionTargetSnapshot;
using Reason = TextInsertionFallbackReason;

const QString ownIdentifier = QStringLiteral("com.dantrel.direct");
const Target editor{101, QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor")};
const Target browser{202, QStringLiteral("firefox-esr"), QStringLiteral("Firefox")};
// Shares its identifier with the one handed to the planner, which is how this program is
// recognised when it is in front.
const Target ourselves{303, ownIdentifier, QStringLiteral("Dantrel")};

// The planner with everything favouring a paste unless a case says otherwise.
struct Situation {
    QString text = QStringLiteral("Hello there.");
    bool autoPaste = true;
    bool submit = false;
    bool canType = true;
    std::optional<QString> clipboard = QStringLiteral("earlier");
    bool restore = true;
    std::optional<Target> original = editor;
    std::optional<Target> current = editor;

    // The original target comes before the current one; both have the same type, so swapping them
    // would compile and change the reasons given.
    TextInsertionPlan plan() const {
        return TextInsertionPlanner::plan(text, autoPaste, submit, canType, clipboard, restore,
                                          original, current, ownIdentifier);
    }
};

TEST(TextInsertionPlannerTests, TheFirstMatchingRuleDecides) {
    struct Case {
        const char* behaviour;
        Situation situation;
        TextInsertionPlan expected;
    };
    const QString text = QStringLiteral("Hello there.");
    // Cases that break two rules at once show which is tested first: with auto-paste off and no
    // way to type, the reason is the setting; with no way to type and the browser in front, it is
    // the missing road. The arguments of paste are the text, the clipboard to keep, whether to
    // restore it, and whether to submit.
    const Case cases[] = {
        {"empty text does nothing, whatever else",
         {.text = QString(), .autoPaste = false},
         TextInsertionPlan::none()},
        {"white space is text",
         {.text = QStringLiteral(" ")},
         TextInsertionPlan::paste(QStringLiteral(" "), QStringLiteral("earlier"), true, false)},
        {"auto-paste off copies before the road is looked at",
         {.autoPaste = false, .canType = false},
         TextInsertionPlan::copy(text, Reason::autoPasteDisabled())},
        {"no way to type copies naming the missing road, before the target is looked at",
         {.canType = false, .current = browser},
         TextInsertionPlan::copy(text, Reason::noKeystrokeRoad())},
        {"another application copies",
         {.current = browser},
         TextInsertionPlan::copy(text, Reason::targetApplicationChanged(editor, browser))},
        {"no remembered target copies",
         {.original = std::nullopt},
         TextInsertionPlan::copy(text, Reason::targetApplicationChanged(std::nullopt, editor))},
        {"this program in front still pastes",
         {.current = ourselves},
         TextInsertionPlan::paste(text, QStringLiteral("earlier"), true, false)},
        {"the same application pastes with its submit flag",
         {.submit = true},
         TextInsertionPlan::paste(text, QStringLiteral("earlier"), true, true)},
        {"without restore the clipboard is not kept",
         {.restore = false},
         TextInsertionPlan::paste(text, std::nullopt, false, false)},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(testCase.situation.plan(), testCase.expected) << testCase.behaviour;
    }
}

TEST(TextInsertionPlannerTests, InsertionTargetNeedsAnIdentityAndTheSameOrOwnApplication) {
    struct Case {
        const char* behaviour;
        std::optional<Target> original;
        std::optional<Target> current;
        bool expected;
    };
    // Identifiers decide when both sides have one, so 101 against 999 still matches and an equal
    // process 1 with "a" and "b" does not. A blank identifier counts as missing, and names are
    // compared trimmed. A bare process matches this program, but not another bare process with the
    // same number 5.
    const Case cases[] = {
        {"same identifier", editor, Target{999, editor.bundleIdentifier, std::nullopt}, true},
        {"process identifiers play no part", Target{1, QStringLiteral("a"), std::nullopt},
         Target{1, QStringLiteral("b"), std::nullopt}, false},
        {"names when identifiers are missing",
         Target{std::nullopt, std::nullopt, QStringLiteral("Notes")},
         Target{std::nullopt, QStringLiteral("  "), QStringLiteral(" Notes")}, true},
        {"an original with only blank names has no identity",
         Target{std::nullopt, QStringLiteral(" "), QStringLiteral(" ")}, ourselves, false},
        {"an original with only a process reaches only this program",
         Target{5, std::nullopt, std::nullopt}, ourselves, true},
        {"an original with only a process and a stranger in front",
         Target{5, std::nullopt, std::nullopt}, Target{5, std::nullopt, std::nullopt}, false},
        {"nothing in front", editor, std::nullopt, false},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(TextInsertionPlanner::shouldPasteIntoInsertionTarget(
                      testCase.original, testCase.current, ownIdentifier),
                  testCase.expected)
            << testCase.behaviour;
    }
}

// A desktop that cannot name the focused application (Wayland without the
// toplevel protocol or AT-SPI) gives an unnamed snapshot: unknown, which is
// not another application, so the text goes to the focused window.
TEST(TextInsertionPlannerTests, AnApplicationNobodyCanNameIsNotAnotherApplication) {
    struct Case {
        const char* behaviour;
        std::optional<Target> original;
        std::optional<Target> current;
        bool pastes;
    };
    const Target unnamed{};
    // An unnamed target on either side lets the paste through, but not when the other side is
    // absent, blank or, for an unnamed start, this program itself. Absent and unnamed are
    // therefore different inputs: one means no target, the other a target nobody could name.
    const Case cases[] = {
        {"unnamed at the start and at delivery", unnamed, unnamed, true},
        {"named at the start, unnamed at delivery", editor, unnamed, true},
        {"unnamed at the start, named at delivery", unnamed, browser, true},
        {"only a process at the start, unnamed at delivery", Target{5, std::nullopt, std::nullopt},
         unnamed, true},
        {"unnamed at the start with this program in front", unnamed, ourselves, false},
        {"unnamed at the start and nothing in front", unnamed, std::nullopt, false},
        {"no target at all", std::nullopt, unnamed, false},
        {"blank names are a name, not unknown",
         Target{std::nullopt, QStringLiteral(" "), QStringLiteral(" ")}, unnamed, false},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.behaviour);
        // All other inputs keep their favourable defaults, so the two targets alone decide the
        // outcome.
        const Situation situation{.original = testCase.original, .current = testCase.current};
        // A refused paste must report the targets exactly as they were given, absent or unnamed
        // ones included, because they are part of the reason's equality.
        const TextInsertionPlan expected =
            testCase.pastes
                ? TextInsertionPlan::paste(situation.text, QStringLiteral("earlier"), true, false)
                : TextInsertionPlan::copy(situation.text, Reason::targetApplicationChanged(
                                                              testCase.original, testCase.current));
        EXPECT_EQ(situation.plan(), expected);
    }
    EXPECT_TRUE(unnamed.isUnnamed());
    // What counts is whether a name is present, not whether it says anything: an empty string is
    // still a name here, which is why the blank original above is copied rather than pasted.
    EXPECT_FALSE((Target{std::nullopt, QString(), std::nullopt}.isUnnamed()));
    EXPECT_FALSE(editor.isUnnamed());
}

} // namespace textInsertionPlannerTests
} // namespace
} // namespace velmora
