/*
 * Checks which parts of a captured context are passed on as an AIContext. The first argument
 * switches the selected text on, the second the application's name, identifier and window title,
 * and the third is the clipboard text, passed on as given.
 */
#include "VelmoraCore/Text/Insertion/AccessibilityContextCapture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(AccessibilityContextCaptureTests, AiContextFollowsTheModeSwitches) {
    const FrontmostAppContext editor{42, QStringLiteral("org.gnome.TextEditor"),
                                     QStringLiteral("Text Editor"), QStringLiteral("notes.txt")};
    const AccessibilityContextCapture context{editor, QStringLiteral("world"),
                                              QStringLiteral("hello world"), true};
    const QString hello = QStringLiteral("hello");

    // With both switches off the nearby text is left out too, though the capture holds it.
    AIContext clipboardOnly;
    clipboardOnly.clipboardContent = hello;
    EXPECT_EQ(context.aiContext(false, false, hello), clipboardOnly);

    AIContext applicationOnly;
    applicationOnly.applicationName = QStringLiteral("Text Editor");
    applicationOnly.bundleIdentifier = QStringLiteral("org.gnome.TextEditor");
    applicationOnly.windowTitle = QStringLiteral("notes.txt");
    // Nearby text comes along with either switch, so it is expected here and again in the
    // selection case.
    applicationOnly.nearbyText = QStringLiteral("hello world");
    EXPECT_EQ(context.aiContext(false, true, std::nullopt), applicationOnly);

    AIContext selectionOnly;
    selectionOnly.selectedText = QStringLiteral("world");
    selectionOnly.nearbyText = QStringLiteral("hello world");
    EXPECT_EQ(context.aiContext(true, false, std::nullopt), selectionOnly);

    // Turning the application switch on adds nothing when no application was captured; the
    // selection still goes through.
    const AccessibilityContextCapture noApplication{std::nullopt, QStringLiteral("world"),
                                                    std::nullopt, true};
    AIContext selectedWithoutApplication;
    selectedWithoutApplication.selectedText = QStringLiteral("world");
    EXPECT_EQ(noApplication.aiContext(true, true, std::nullopt), selectedWithoutApplication);
}

} // namespace
} // namespace velmora
