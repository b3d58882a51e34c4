/*
 * Checks how a context snapshot is put together from what the desktop reports about the active
 * window, the focused field and the primary selection. Most tests script those answers in a shared
 * fake system, let a source built on it take a snapshot, and compare the result, in places also
 * the processes that were asked. The field's own selection comes before the primary one, and texts
 * are trimmed before they are cut. The last test bypasses the snapshot and resolves application
 * names directly, using a desktop entry it first writes to disk.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Text/Insertion/LiveAccessibilityContextSource.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velmora {
namespace {

using dantrel::test::LogCapture;

// The source is told that this id is its own, so the editor's id must differ for the focused
// element to be asked for at all.
constexpr qint32 ownProcess = 1000;
constexpr qint32 editorProcess = 2000;

// The desktop's answers, scripted by the test, and which process's focused
// element was asked for.
class ScriptedSystem final : public AccessibilityContextSystem {
public:
    bool trusted = true;
    // The fields are process, desktop-entry id, window class and title. With no id here, the class
    // has to supply both the identifier and the name of the application.
    std::optional<ActiveWindowInfo> window = ActiveWindowInfo{
        editorProcess, std::nullopt, QStringLiteral("Gedit"), QStringLiteral("notes.txt - gedit")};
    std::optional<FocusedElementContent> element;
    std::optional<QString> primarySelection;
    std::vector<qint32> askedProcesses;

    bool isAccessibilityTrusted() override { return trusted; }
    std::optional<ActiveWindowInfo> activeWindow() override { return window; }
    // The process is noted before the answer is given, so a query counts even when there is no
    // element to return.
    std::optional<FocusedElementContent> focusedElement(qint32 processIdentifier) override {
        askedProcesses.push_back(processIdentifier);
        return element;
    }
    std::optional<QString> selectedText() override { return primarySelection; }
};

class LiveAccessibilityContextSourceTests : public testing::Test {
protected:
    // Builds a new source for each reading but shares the scripted system, so a test can change
    // the script between calls, while askedProcesses keeps growing until the test ends.
    AccessibilityContextSnapshot snapshot() {
        return LiveAccessibilityContextSource(system, ownProcess).snapshot();
    }

    std::shared_ptr<ScriptedSystem> system = std::make_shared<ScriptedSystem>();
    const FrontmostAppContext gedit{editorProcess, QStringLiteral("Gedit"), QStringLiteral("Gedit"),
                                    std::nullopt};
};

TEST_F(LiveAccessibilityContextSourceTests, ReadsTheWindowTheFieldAndItsSelection) {
    system->element =
        FocusedElementContent{QStringLiteral("  hello world\n"), QStringLiteral("world")};
    system->primarySelection = QStringLiteral("something selected elsewhere");

    // The field's text loses its outer blanks and newline, and the field's own selection wins over
    // the different primary one.
    EXPECT_EQ(snapshot(), (AccessibilityContextSnapshot{
                              true, gedit, QStringLiteral("notes.txt - gedit"),
                              QStringLiteral("world"), QStringLiteral("hello world")}));
    // Comparing the whole list also proves that one snapshot asks for the focused element exactly
    // once.
    EXPECT_EQ(system->askedProcesses, std::vector<qint32>{editorProcess});
}

TEST_F(LiveAccessibilityContextSourceTests, ThePrimarySelectionStandsInForTheFieldsSelection) {
    struct Case {
        const char* behaviour;
        std::optional<FocusedElementContent> element;
        std::optional<QString> primary;
        std::optional<QString> selected;
        std::optional<QString> nearby;
    };
    const QString field = QStringLiteral("hello world");
    // A selection that is empty after trimming counts as absent: in the third row the field's
    // blanks and the primary tab and newline both drop out, so nothing is selected. Where the
    // selection equals the whole field, nearby text is absent because it would only repeat it.
    const Case cases[] = {
        {"no accessible field", std::nullopt, QStringLiteral(" world "), QStringLiteral("world"),
         std::nullopt},
        {"a field without selection", FocusedElementContent{field, std::nullopt},
         QStringLiteral("world"), QStringLiteral("world"), field},
        {"a selection of blanks is none", FocusedElementContent{field, QStringLiteral(" \n ")},
         QStringLiteral("\t\n"), std::nullopt, field},
        {"a field that is all selected", FocusedElementContent{field, field}, std::nullopt, field,
         std::nullopt},
        {"a control without text", FocusedElementContent{}, std::nullopt, std::nullopt,
         std::nullopt},
    };
    for (const Case& testCase : cases) {
        // Both answers are replaced in each round, absent ones included, so nothing from the
        // previous case can leak in.
        system->element = testCase.element;
        system->primarySelection = testCase.primary;
        const AccessibilityContextSnapshot read = snapshot();
        EXPECT_EQ(read.selectedText, testCase.selected) << testCase.behaviour;
        EXPECT_EQ(read.nearbyText, testCase.nearby) << testCase.behaviour;
    }
}

TEST_F(LiveAccessibilityContextSourceTests, TextsAreCutToFiveHundredCharacters) {
    // Three emoji of two UTF-16 units each, held together by two joiners, make 8 units but one
    // visible character. Cutting 501 of them must leave 500, which is 4000 units, plus the dots; a
    // cut by units would stop after 62 and a half.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    struct Case {
        const char* behaviour;
        QString text;
        QString expected;
    };
    // The dots come on top of the 500 characters and appear only when something was cut. The third
    // text is 503 units long but 500 once trimmed, so it stays whole.
    const Case cases[] = {
        {"1,200 characters", QString(1200, u'a'), QString(500, u'a') + QStringLiteral("...")},
        {"exactly 500", QString(500, u'b'), QString(500, u'b')},
        {"trimmed before counting",
         QStringLiteral("  ") + QString(500, u'c') + QStringLiteral("\n"), QString(500, u'c')},
        {"user-perceived characters, not code units", family.repeated(501),
         family.repeated(500) + QStringLiteral("...")},
    };
    for (const Case& testCase : cases) {
        system->window->title = testCase.text;
        // The field is entirely selected, so there is no nearby text to compare; the limit is
        // checked on the title and the selection.
        system->element = FocusedElementContent{testCase.text, testCase.text};
        const AccessibilityContextSnapshot read = snapshot();
        EXPECT_EQ(read.windowTitle, testCase.expected) << testCase.behaviour;
        EXPECT_EQ(read.selectedText, testCase.expected) << testCase.behaviour;
    }
}

TEST_F(LiveAccessibilityContextSourceTests, WithoutTrustOnlyTheApplicationIsNamed) {
    system->trusted = false;
    system->element = FocusedElementContent{QStringLiteral("hello"), QStringLiteral("hello")};
    system->primarySelection = QStringLiteral("hello");

    // The window title and the primary selection are withheld too, although the system would have
    // supplied both.
    EXPECT_EQ(snapshot(), (AccessibilityContextSnapshot{false, gedit, std::nullopt, std::nullopt,
                                                        std::nullopt}));
    EXPECT_TRUE(system->askedProcesses.empty());
}

TEST_F(LiveAccessibilityContextSourceTests, NoActiveWindowIsLoggedAndLeavesTheTrustFlag) {
    // The capture has to exist before the snapshot is taken, or the message would be missed.
    const LogCapture log(QStringLiteral("com.dantrel.AccessibilityContext"));
    system->window.reset();

    EXPECT_EQ(snapshot(), (AccessibilityContextSnapshot{true, std::nullopt, std::nullopt,
                                                        std::nullopt, std::nullopt}));
    EXPECT_EQ(log.messages(),
              (QList<std::pair<QtMsgType, QString>>{
                  {QtInfoMsg, QStringLiteral("No frontmost application available for context "
                                             "capture")}}));
}

TEST_F(LiveAccessibilityContextSourceTests, ThisProgramsOwnWindowIsNamedButNeverAsked) {
    system->window = ActiveWindowInfo{ownProcess, QStringLiteral("dantrel"),
                                      QStringLiteral("Dantrel"), QStringLiteral("Dantrel")};
    system->primarySelection = QStringLiteral("selected");

    const AccessibilityContextSnapshot read = snapshot();
    // The window calls itself "dantrel", but for the program's own process the branding constants
    // replace both the id and the name.
    EXPECT_EQ(read.frontmostApp, (FrontmostAppContext{ownProcess, AppBranding::bundleIdentifier,
                                                      AppBranding::displayName, std::nullopt}));
    EXPECT_EQ(read.selectedText, QStringLiteral("selected"));
    EXPECT_TRUE(system->askedProcesses.empty());
}

TEST_F(LiveAccessibilityContextSourceTests, TheApplicationIsNamedByItsDesktopEntry) {
    const QString applications =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/applications");
    // These are assertions because the first case below cannot hold without the entry on disk.
    ASSERT_TRUE(QDir().mkpath(applications));
    QFile entry(applications + QStringLiteral("/org.gnome.TextEditor.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // The second Name belongs to an action group; reading on past the main group could yield "New
    // Window" instead of "Text Editor".
    entry.write("[Desktop Entry]\nType=Application\nName=Text Editor\nExec=gnome-text-editor\n"
                "[Desktop Action new-window]\nName=New Window\n");
    // Closing flushes the buffered text, so the lookup below finds the complete entry.
    entry.close();

    struct Case {
        const char* behaviour;
        ActiveWindowInfo window;
        FrontmostAppContext expected;
    };
    // The name comes from the desktop entry if one is installed, otherwise from the window class.
    // The class also serves as identifier when no id is given, and a blank id counts as none.
    const Case cases[] = {
        {"a desktop entry with a name",
         {7, QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Gnome-text-editor"),
          std::nullopt},
         {7, QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), std::nullopt}},
        {"an id without an installed entry",
         {7, QStringLiteral("org.example.Tool"), QStringLiteral("Tool"), std::nullopt},
         {7, QStringLiteral("org.example.Tool"), QStringLiteral("Tool"), std::nullopt}},
        {"the window class alone",
         {std::nullopt, std::nullopt, QStringLiteral("kitty"), std::nullopt},
         {std::nullopt, QStringLiteral("kitty"), QStringLiteral("kitty"), std::nullopt}},
        {"nothing declared",
         {std::nullopt, QStringLiteral(" "), std::nullopt, std::nullopt},
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
    };
    const LiveAccessibilityContextSource source(system, ownProcess);
    for (const Case& testCase : cases) {
        EXPECT_EQ(source.applicationContext(testCase.window), testCase.expected)
            << testCase.behaviour;
    }
}

} // namespace
} // namespace velmora
