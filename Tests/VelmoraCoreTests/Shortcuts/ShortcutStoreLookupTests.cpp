/*
 * Checks how a pressed chord is matched against a map of stored shortcuts and how the matching
 * name becomes an action. Matching compares the key code and four modifier bits. The name found is
 * then handed to a converter, which may reject it. One form of the lookup takes a map, the other
 * reads the entry from the preferences at each call.
 */
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/ShortcutStoreLookup.h"
#include "VelmoraCore/Shortcuts/WorkflowShortcutAction.h"
#include "VelmoraCore/Support/UUIDStringSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace shortcutStoreLookupTests {

// Modifier flag bits as they arrive with a key event. command and shift take part in matching,
// while capsLock and function lie outside the mask.
constexpr quint64 command = 0x100000;
constexpr quint64 shift = 0x20000;
constexpr quint64 capsLock = 0x10000;
constexpr quint64 function = 0x800000;

TEST(ShortcutStoreLookupTest, NormalizedModifiersKeepTheFourModifierBits) {
    // 0x1E0000 is 0x20000 + 0x40000 + 0x80000 + 0x100000, the four bits that survive.
    EXPECT_EQ(ShortcutStoreLookup::normalizedModifiers(0xFFFFFFFF), 0x1E0000u);
    EXPECT_EQ(ShortcutStoreLookup::normalizedModifiers(command | capsLock | function | 0x10),
              command);
}

// The mask applies to both sides: "a" is stored with caps lock and still matches plain command,
// and a press carrying the function bit still finds "a". After masking the flags must be equal, so
// shift alone doesn't find command and shift.
TEST(ShortcutStoreLookupTest, MatchesKeyCodeAndModifierBitsOnly) {
    const ModeShortcutMap shortcuts{
        {"b", {40, command | shift, "⇧⌘ K"}},
        {"a", {40, command | capsLock, "⌘ K"}},
        {"huge", {65'536 + 40, command, "⌘ ?"}},
    };
    // The parameter is 16 bits wide, but stored codes may be larger. 65,536 + 40 cut to 16 bits
    // would be 40. In the shared map "a" could hide such a false match, hence the separate check
    // with "huge" by itself.
    const auto lookUp = [&](quint16 keyCode, quint64 modifiers) {
        return ShortcutStoreLookup::firstMatchingName(keyCode, modifiers, shortcuts);
    };
    EXPECT_EQ(lookUp(40, command), "a");
    EXPECT_EQ(lookUp(40, command | function | 0x08), "a");
    EXPECT_EQ(lookUp(40, command | shift), "b");
    EXPECT_EQ(lookUp(40, shift), std::nullopt);
    EXPECT_EQ(lookUp(41, command), std::nullopt);
    // Stored key codes beyond 16 bits never match, not even their low bits.
    EXPECT_EQ(ShortcutStoreLookup::firstMatchingName(
                  40, command, ModeShortcutMap{{"huge", {65'536 + 40, command, "⌘ ?"}}}),
              std::nullopt);
}

// "files" and "importTranscriptionFile" hold the same chord, and "files" comes first but names no
// action. The search doesn't go on to the second entry. The check without "files" shows that the
// second entry would match on its own.
TEST(ShortcutStoreLookupTest, AFirstMatchThatNamesNoActionEndsTheSearch) {
    const ModeShortcutMap shortcuts{
        {"files", {31, command, "⌘ O"}},
        {"importTranscriptionFile", {31, command, "⌘ O"}},
    };
    EXPECT_EQ(ShortcutStoreLookup::firstAction(31, command, shortcuts,
                                               &workflowShortcutActionFromRawValue),
              std::nullopt);
    EXPECT_EQ(ShortcutStoreLookup::firstAction(
                  31, command, ModeShortcutMap{{"importTranscriptionFile", {31, command, "⌘ O"}}},
                  &workflowShortcutActionFromRawValue),
              WorkflowShortcutAction::importTranscriptionFile);
}

// Nothing is cached between calls: one lookup follows the entry from missing to unreadable to
// valid. A missing or unreadable entry counts as no match.
TEST(ShortcutStoreLookupTest, ReadsTheStoredEntryOnEveryCall) {
    QTemporaryDir folder;
    UserDefaultsStore defaults(folder.filePath("defaults.json"));
    const QString key = QStringLiteral("modeShortcuts");
    const auto lookUp = [&] {
        return ShortcutStoreLookup::firstAction(8, command, defaults, key,
                                                &UUIDStringSupport::uuidFromString);
    };
    EXPECT_EQ(lookUp(), std::nullopt);

    defaults.setData(key, "not json");
    EXPECT_EQ(lookUp(), std::nullopt);

    const QUuid mode = QUuid::createUuid();
    defaults.setData(
        key, encodeModeShortcutMap({{mode.toString(QUuid::WithoutBraces), {8, command, "⌘ C"}}}));
    EXPECT_EQ(lookUp(), mode);

    // 1048576 is 0x100000, so the chord still matches command with key 8. The lookup fails because
    // the name isn't a UUID.
    defaults.setData(key, R"({"not-a-uuid":{"keyCode":8,"modifierFlags":1048576,"display":"x"}})");
    EXPECT_EQ(lookUp(), std::nullopt);
}

} // namespace shortcutStoreLookupTests
} // namespace
} // namespace velmora
