/*
 * Checks how a stored key code and modifier bits become a hotkey registration, and how that result
 * is then used. The path starts at resolve, which yields either a chord or one of two
 * modifier-only registrations, together with the configured and the effective behavior. Later
 * tests feed resolved values into portalBinding and withPressesOnly, while the modifier-key tables
 * and the key-down reading are checked directly through static calls. The parameterized suites
 * keep their inputs and expected answers in tables, so a new rule is usually one more row. The
 * tests share no state.
 */
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

using Translation = AppStoreHotkeyTranslation;
using Registration = AppStoreHotkeyTranslation::Registration;
using Behavior = HotkeyInteractionBehavior;

// One row of the resolve table: the two stored integers and the configured behavior go in, and the
// whole translation is compared at once. The name becomes part of the test's name, so it has to be
// unique and made of letters, digits or underscores.
struct ResolveCase {
    std::string name;
    qint64 keyCode;
    qint64 modifiers;
    Behavior configured;
    Translation expected;
};

class ResolveTest : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTest, TranslatesTheStoredHotkey) {
    const ResolveCase& given = GetParam();
    const Translation resolved =
        Translation::resolve(given.keyCode, given.modifiers, given.configured);
    EXPECT_EQ(resolved, given.expected);
    // Ties the flag to the registration kind for each row, so a modifier-only hotkey, supported or
    // not, must report that it needs a regular-key shortcut, and a chord must not.
    EXPECT_EQ(resolved.requiresRegularKeyShortcut(),
              resolved.registration.kind != Registration::Kind::chord);
}

// Chord masks use different bits from the stored modifiers: 0x100000 becomes 256, 0x20000 becomes
// 512, 0x80000 becomes 2048 and 0x40000 becomes 4096, so 0x1E0000 yields the sum of these. The
// default applies only when the stored modifiers are exactly zero: 0x10000 on key 49 adds nothing
// to the mask, yet the result is chord(49, 0) and not 2048. A modifier key ignores the stored
// bits, so key 61 with 0x100000 still requires 0x80000. Unsupported keys keep the configured
// behavior but take toggle as the effective one.
INSTANTIATE_TEST_SUITE_P(
    AppStoreHotkeyTranslation, ResolveTest,
    testing::Values(
        ResolveCase{"NothingStoredIsAltSpace",
                    0,
                    0,
                    Behavior::automatic,
                    {Registration::chord(49, 2048), Behavior::automatic, Behavior::automatic}},
        ResolveCase{
            "RightAltIsModifierOnlyWhateverTheModifiers",
            61,
            0x100000 | 0x40,
            Behavior::doubleTap,
            {Registration::modifierOnly(61, 0x80000), Behavior::doubleTap, Behavior::doubleTap}},
        ResolveCase{"RightControlUsesTheControlBit",
                    62,
                    0,
                    Behavior::toggle,
                    {Registration::modifierOnly(62, 0x40000), Behavior::toggle, Behavior::toggle}},
        ResolveCase{
            "FnIsUnsupportedAndFallsBackToToggle",
            63,
            0,
            Behavior::pushToTalk,
            {Registration::modifierOnlyUnsupported(), Behavior::pushToTalk, Behavior::toggle}},
        ResolveCase{
            "CapsLockIsUnsupported",
            57,
            0x10000,
            Behavior::automatic,
            {Registration::modifierOnlyUnsupported(), Behavior::automatic, Behavior::toggle}},
        ResolveCase{"AllFourModifiers",
                    15,
                    0x1E0000,
                    Behavior::automatic,
                    {Registration::chord(15, 256 | 512 | 2048 | 4096), Behavior::automatic,
                     Behavior::automatic}},
        ResolveCase{"CapsLockAndDeviceBitsDoNotReachTheMask",
                    49,
                    0x100000 | 0x10000 | 0x10 | 0x800000,
                    Behavior::automatic,
                    {Registration::chord(49, 256), Behavior::automatic, Behavior::automatic}},
        ResolveCase{"OnlyUnrelatedBitsStillCountAsModifiers",
                    49,
                    0x10000,
                    Behavior::automatic,
                    {Registration::chord(49, 0), Behavior::automatic, Behavior::automatic}}),
    [](const testing::TestParamInfo<ResolveCase>& info) { return info.param.name; });

// The store-backed overload must read the values at each call: the same store first gives the
// default chord and then, after two writes, the new one.
TEST(AppStoreHotkeyTranslationTest, ResolvesWhatTheUserDefaultsHold) {
    QTemporaryDir folder;
    UserDefaultsStore defaults(folder.filePath("defaults.json"));
    // Nothing has been written yet, so the missing entries act like zeros and give key 49 with
    // 2048.
    EXPECT_EQ(Translation::resolve(defaults, Behavior::toggle).registration,
              Registration::chord(49, 2048));
    defaults.setInteger(AppPreferencesKeys::hotkeyKeyCode, 15);
    // 0x40000 maps to 4096 and 0x20000 to 512, which gives the mask 4608 expected below.
    defaults.setInteger(AppPreferencesKeys::hotkeyModifiers, 0x40000 | 0x20000);
    EXPECT_EQ(Translation::resolve(defaults, Behavior::toggle).registration,
              Registration::chord(15, 4096 | 512));
}

// Two tables with different jobs: the set lists each key treated as a modifier, while the map
// holds just those that can be a hotkey alone. Keys 57 and 63 are in the set but not in the map,
// which is why they resolve to the unsupported registration.
TEST(AppStoreHotkeyTranslationTest, ModifierKeyTables) {
    const QMap<qint64, qint64> required{
        {54, 0x100000}, {55, 0x100000}, {56, 0x20000}, {58, 0x80000},
        {59, 0x40000},  {60, 0x20000},  {61, 0x80000}, {62, 0x40000},
    };
    EXPECT_EQ(Translation::modifierKeyRequiredModifierRaw(), required);
    EXPECT_EQ(Translation::modifierVirtualKeyCodes(),
              (QSet<qint64>{54, 55, 56, 57, 58, 59, 60, 61, 62, 63}));
    // Runs past both ends of the tables, including a negative code, so the lookups must answer
    // false and nullopt for unknown keys and not only for the two excluded modifiers.
    for (qint64 keyCode = -1; keyCode < 70; ++keyCode) {
        EXPECT_EQ(Translation::isSupportedStandaloneModifierKeyCode(keyCode),
                  required.contains(keyCode))
            << keyCode;
        EXPECT_EQ(Translation::requiredModifierRaw(keyCode),
                  required.contains(keyCode) ? std::optional(required.value(keyCode))
                                             : std::nullopt)
            << keyCode;
    }
}

// An empty `down` means the key is not in the standalone table, which is a different answer from
// false, where the key is known and up.
struct DownCase {
    std::string name;
    qint64 keyCode;
    quint64 flags;
    std::optional<bool> down;
};

class StandaloneModifierDownTest : public testing::TestWithParam<DownCase> {};

TEST_P(StandaloneModifierDownTest, ReadsTheKeyFromTheFlags) {
    const DownCase& given = GetParam();
    EXPECT_EQ(Translation::isStandaloneModifierDown(given.keyCode, given.flags), given.down);
}

// Device bits take priority over the generic bit. If the flags hold a device bit, the key counts
// as down only when that bit is its own: for key 61, 0x80000 | 0x20 is false because 0x20 belongs
// to the left key. The generic bit decides only when no device bit is set, as with 0x80000 alone.
// With 0x80000 | 0x100000 | 0x08 the device bit of left Super is present, so key 61 reads as up
// although its generic bit is set.
INSTANTIATE_TEST_SUITE_P(
    AppStoreHotkeyTranslation, StandaloneModifierDownTest,
    testing::Values(DownCase{"RightAltByItsDeviceBit", 61, 0x80000 | 0x40, true},
                    DownCase{"RightAltUpWhileLeftAltIsHeld", 61, 0x80000 | 0x20, false},
                    DownCase{"LeftAltWhileRightAltIsHeld", 58, 0x80000 | 0x40, false},
                    DownCase{"GenericBitAloneWithoutDeviceBits", 61, 0x80000, true},
                    DownCase{"NoBitsAtAll", 61, 0, false},
                    DownCase{"RightControlHasTheHighDeviceBit", 62, 0x40000 | 0x2000, true},
                    DownCase{"LeftControlIsNotRightControl", 62, 0x40000 | 0x01, false},
                    DownCase{"RightSuper", 54, 0x100000 | 0x10, true},
                    DownCase{"LeftSuper", 55, 0x100000 | 0x08, true},
                    DownCase{"LeftShift", 56, 0x20000 | 0x02, true},
                    DownCase{"RightShiftWhileLeftShiftIsHeld", 60, 0x20000 | 0x02, false},
                    DownCase{"AnotherModifiersDeviceBitHidesTheGenericBit", 61,
                             0x80000 | 0x100000 | 0x08, false},
                    DownCase{"CapsLockIsNotInTheTable", 57, 0x10000, std::nullopt},
                    DownCase{"FnIsNotInTheTable", 63, 0x800000, std::nullopt},
                    DownCase{"ARegularKey", 49, 0x80000, std::nullopt}),
    [](const testing::TestParamInfo<DownCase>& info) { return info.param.name; });

// A portal binding holds either a trigger or a refusal text, and the other half stays empty.
// Modifiers are written in the order CTRL, ALT, SHIFT, LOGO whatever order the bits were combined
// in, followed by the key's name. A key stored with no modifiers gets ALT, so key 53 becomes
// ALT+Escape. Modifier keys are refused even where the registration is supported, and key 10 is
// refused because it has no name.
TEST(AppStoreHotkeyTranslationTest, GivesThePortalTriggerOfEachStoredHotkeyOrWhyItCannotBeBound) {
    constexpr qint64 control = 0x40000;
    constexpr qint64 option = 0x80000;
    constexpr qint64 shift = 0x20000;
    constexpr qint64 command = 0x100000;
    const QString modifierAlone = Translation::modifierAloneRefusal;
    const struct {
        const char* name;
        qint64 keyCode;
        qint64 modifiers;
        Translation::PortalBinding expected;
    } cases[] = {
        {"Ctrl+Alt+D", 2, control | option, {"CTRL+ALT+d", {}}},
        {"Super+F9", 101, command, {"LOGO+F9", {}}},
        {"nothing stored is Alt+Space", 0, 0, {"ALT+space", {}}},
        {"every modifier, in the portal's order",
         12,
         command | shift | option | control,
         {"CTRL+ALT+SHIFT+LOGO+q", {}}},
        {"a key without modifiers takes Alt", 53, 0, {"ALT+Escape", {}}},
        {"device-side and Caps Lock bits are dropped", 2, control | 0x10000 | 0x01, {"CTRL+d", {}}},
        {"right Alt alone", 61, option, {{}, modifierAlone}},
        {"left Super alone", 55, 0, {{}, modifierAlone}},
        {"right Ctrl alone", 62, control, {{}, modifierAlone}},
        {"Fn alone", 63, 0, {{}, modifierAlone}},
        {"Caps Lock alone", 57, 0, {{}, modifierAlone}},
        {"a key the desktop has no name for", 10, control, {{}, Translation::unnamedKeyRefusal}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const Translation translation =
            Translation::resolve(testCase.keyCode, testCase.modifiers, Behavior::automatic);
        EXPECT_EQ(translation.portalBinding(), testCase.expected);
    }
    // Pins the literal wording, since the table above compares against the constant itself and
    // would still pass if the text changed.
    EXPECT_EQ(modifierAlone, "On this desktop a shortcut needs a key such as Ctrl+Alt+D or F9; a "
                             "modifier on its own can't be used.");
}

// Without release events a hold can't be ended, so automatic and pushToTalk fall back to toggle,
// while toggle and doubleTap need presses only and stay as they are. The configured behavior must
// survive, so that the user's choice is not overwritten by what this setup can deliver.
TEST(AppStoreHotkeyTranslationTest, WhereOnlyPressesArriveHoldingBehavioursBecomeToggle) {
    const struct {
        Behavior configured;
        Behavior effective;
    } cases[] = {{Behavior::automatic, Behavior::toggle},
                 {Behavior::pushToTalk, Behavior::toggle},
                 {Behavior::toggle, Behavior::toggle},
                 {Behavior::doubleTap, Behavior::doubleTap}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(toRawValue(testCase.configured).toStdString());
        const Translation pressesOnly =
            Translation::resolve(2, 0x40000, testCase.configured).withPressesOnly();
        EXPECT_EQ(pressesOnly.configuredBehavior, testCase.configured);
        EXPECT_EQ(pressesOnly.effectiveBehavior, testCase.effective);
    }
}

} // namespace
} // namespace velmora
