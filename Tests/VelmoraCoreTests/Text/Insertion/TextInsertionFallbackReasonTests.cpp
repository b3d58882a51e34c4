/*
 * Checks the sentences shown when text was copied to the clipboard instead of being pasted.
 * Reasons are made by factory functions, some of which carry the targets involved, and each is
 * compared with its exact detail and its short completion action. The tests also hold the details
 * to a common opening, let isCopyDetail recognise them from the text alone, and check when two
 * reasons are equal.
 */
#include "VelmoraCore/Text/Insertion/TextInsertionFallbackReason.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Target = TextInsertionTargetSnapshot;
using Reason = TextInsertionFallbackReason;

TEST(TextInsertionFallbackReasonTests, EveryReasonHasItsDetailAndAction) {
    const Target editor{1, QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor")};
    // Has no display name, so the sentence must fall back on the identifier "kitty".
    const Target terminal{2, QStringLiteral("kitty"), std::nullopt};
    struct Case {
        Reason reason;
        QString detail;
        QString action;
    };
    // Missing targets are worded by position: an absent original is "the original app" and an
    // absent current one "another app". A target that is present but has no names becomes "the
    // current app", even as the place the focus moved from. Switching auto-paste off is the user's
    // setting, so its action is plainly "Copied".
    const Case cases[] = {
        {Reason::targetApplicationChanged(editor, terminal),
         QStringLiteral("Copied to clipboard because focus moved from Text Editor to kitty."),
         QStringLiteral("Copied instead of pasted")},
        {Reason::targetApplicationChanged(std::nullopt, std::nullopt),
         QStringLiteral(
             "Copied to clipboard because focus moved from the original app to another app."),
         QStringLiteral("Copied instead of pasted")},
        {Reason::targetApplicationChanged(Target{}, editor),
         QStringLiteral(
             "Copied to clipboard because focus moved from the current app to Text Editor."),
         QStringLiteral("Copied instead of pasted")},
        {Reason::autoPasteDisabled(),
         QStringLiteral("Copied to clipboard. Press Ctrl+V to paste it where you want."),
         QStringLiteral("Copied")},
        {Reason::accessibilityUnavailable(),
         QStringLiteral("Copied to clipboard because paste access is not enabled yet."),
         QStringLiteral("Copied instead of pasted")},
        {Reason::focusedTextFieldUnavailable(),
         QStringLiteral(
             "Copied to clipboard because the focused field did not accept direct insertion."),
         QStringLiteral("Copied instead of pasted")},
    };
    for (const Case& testCase : cases) {
        // The detail is an optional, so a reason without one fails here too instead of comparing
        // as empty text.
        EXPECT_EQ(testCase.reason.userFacingDetail(), testCase.detail);
        EXPECT_EQ(testCase.reason.completionAction(), testCase.action)
            << testCase.detail.toStdString();
        // Looks at the expected text, but the equality above ties it to the real one; a new row
        // with another opening would fail here.
        EXPECT_TRUE(testCase.detail.startsWith(QStringLiteral("Copied to clipboard")));
    }
}

TEST(TextInsertionFallbackReasonTests, APasteThatDidNotGoOutSaysWhy) {
    const Target editor{1, QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor")};
    struct Case {
        Reason reason;
        QString detail;
    };
    // Three of these details tell the user to press Ctrl+V. The two about a window that did not
    // come to the front only name the application, or "the original app" when no target is given.
    const Case cases[] = {
        {Reason::noKeystrokeRoad(),
         QStringLiteral("Copied to clipboard: Dantrel cannot type into the focused app here. "
                        "Press Ctrl+V to paste.")},
        {Reason::keystrokesRefused(),
         QStringLiteral("Copied to clipboard: your desktop did not let Dantrel type into other "
                        "apps. Press Ctrl+V to paste.")},
        {Reason::remoteInputFailed(),
         QStringLiteral("Copied to clipboard: your desktop could not start remote input. Press "
                        "Ctrl+V to paste.")},
        {Reason::targetWindowNotActivated(editor),
         QStringLiteral("Copied to clipboard because Text Editor could not be brought to the "
                        "front.")},
        {Reason::targetWindowNotActivated(std::nullopt),
         QStringLiteral("Copied to clipboard because the original app could not be brought to "
                        "the front.")},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.detail.toStdString());
        EXPECT_EQ(testCase.reason.userFacingDetail(), testCase.detail);
        EXPECT_EQ(testCase.reason.completionAction(), QStringLiteral("Copied instead of pasted"));
        // isCopyDetail receives nothing but the sentence, so a detail reworded without regard to
        // it would no longer be recognised as a copy.
        EXPECT_TRUE(Reason::isCopyDetail(testCase.detail));
        EXPECT_TRUE(testCase.detail.startsWith(QStringLiteral("Copied to clipboard")));
    }
    EXPECT_TRUE(Reason::isCopyDetail(*Reason::autoPasteDisabled().userFacingDetail()));
    // Messages about other outcomes must not be taken for copies, even one that speaks of sending
    // text to an app.
    EXPECT_FALSE(Reason::isCopyDetail(QStringLiteral("Added to running notes.")));
    EXPECT_FALSE(Reason::isCopyDetail(QStringLiteral(
        "Sending text to the target app. If it does not appear, it is still saved in Library.")));
}

TEST(TextInsertionFallbackReasonTests, TargetChangesAreEqualOnlyWithTheSameTargets) {
    const Target editor{1, QStringLiteral("gedit"), std::nullopt};
    EXPECT_EQ(Reason::targetApplicationChanged(editor, std::nullopt),
              Reason::targetApplicationChanged(editor, std::nullopt));
    // Both have the same kind and original; the current target alone, absent against present,
    // makes them differ.
    EXPECT_NE(Reason::targetApplicationChanged(editor, std::nullopt),
              Reason::targetApplicationChanged(editor, editor));
    // Neither of these carries a target, so the kind by itself has to tell them apart.
    EXPECT_NE(Reason::autoPasteDisabled(), Reason::accessibilityUnavailable());
}

} // namespace
} // namespace velmora
