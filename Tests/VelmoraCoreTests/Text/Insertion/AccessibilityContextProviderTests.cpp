/*
 * Checks how the provider turns a raw snapshot of the focused application into the capture that
 * callers get. A source with a fixed snapshot stands in for the desktop, so each case depends only
 * on its own values. The trust flag is carried over in each case, and decides how much of the rest
 * is kept.
 */
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace velmora {
namespace {

class FixedSource final : public AccessibilityContextSourcing {
public:
    explicit FixedSource(AccessibilityContextSnapshot snapshot) : snapshot_(std::move(snapshot)) {}
    AccessibilityContextSnapshot snapshot() override { return snapshot_; }

private:
    AccessibilityContextSnapshot snapshot_;
};

// Builds a new provider for each call, so nothing carries over from one case to the next.
AccessibilityContextCapture capture(const AccessibilityContextSnapshot& snapshot) {
    return AccessibilityContextProvider(std::make_shared<FixedSource>(snapshot)).captureContext();
}

// Has no window title of its own, so a title in a result can only have come from the snapshot.
const FrontmostAppContext editor{42, QStringLiteral("org.gnome.TextEditor"),
                                 QStringLiteral("Text Editor"), std::nullopt};

TEST(AccessibilityContextProviderTests, ShapesTheSnapshotForCallers) {
    struct Case {
        const char* behaviour;
        AccessibilityContextSnapshot snapshot;
        AccessibilityContextCapture expected;
    };
    const QString title = QStringLiteral("notes.txt");
    const QString selection = QStringLiteral("world");
    const QString field = QStringLiteral("hello world");
    // Snapshots list trust, application, window title, selection and field text. The title has no
    // place of its own in a capture; it is put into the application. When selection and field are
    // both "hello world", the field text is left out, as it would say the same twice.
    const Case cases[] = {
        {"no application keeps only the trust flag",
         {true, std::nullopt, title, selection, field},
         {std::nullopt, std::nullopt, std::nullopt, true}},
        {"without trust only the application's identity",
         {false, editor, title, selection, field},
         {editor, std::nullopt, std::nullopt, false}},
        {"with trust the title joins the application",
         {true, editor, title, selection, field},
         {editor.withWindowTitle(title), selection, field, true}},
        {"a field that is all selected is not repeated",
         {true, editor, std::nullopt, field, field},
         {editor, field, std::nullopt, true}},
        {"no focused element",
         {true, editor, title, std::nullopt, std::nullopt},
         {editor.withWindowTitle(title), std::nullopt, std::nullopt, true}},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(capture(testCase.snapshot), testCase.expected) << testCase.behaviour;
    }
}

} // namespace
} // namespace velmora
