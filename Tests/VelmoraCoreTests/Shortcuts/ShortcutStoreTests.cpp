/*
 * Checks the stores that bind keyboard chords to actions or modes and keep them as JSON entries in
 * the preferences file. Each test runs on a private configuration folder, changes a store, and
 * looks at the store, its change signal, the log or the file, often after reopening the
 * preferences. The stores share their rules for matching, moving a taken chord, saving and
 * decoding. StoreFamily therefore wraps the five store types behind one interface, and broken
 * input is tried on all of them.
 */
#include "Support/LogCapture.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/HistoryShortcutStore.h"
#include "VelmoraCore/Shortcuts/InterfaceShortcutStore.h"
#include "VelmoraCore/Shortcuts/ModeShortcutStore.h"
#include "VelmoraCore/Shortcuts/WorkflowShortcutStore.h"
#include "VelmoraCore/Shortcuts/WorkspaceShortcutStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmora {
namespace {
namespace shortcutStoreTests {

// The first two bits count in matching, caps lock doesn't.
constexpr quint64 command = 0x100000;
constexpr quint64 shift = 0x20000;
constexpr quint64 capsLock = 0x10000;
constexpr qint64 keyK = 40;

// The chord most tests fight over. Binding it to a second key of the same store takes it from the
// first.
const ModeShortcut commandK{keyK, command, QStringLiteral("⌘ K")};

// The user's preferences file in a private XDG_CONFIG_HOME, opened as the
// program opens it, and opened again as the next launch would.
class ShortcutStoreTest : public testing::Test {
protected:
    ShortcutStoreTest()
        : configHome_("XDG_CONFIG_HOME", folder_.path().toUtf8()), defaults_(openDefaults()) {}

    // Makes a new object on each call and looks up the path again, so it reads the file under the
    // private folder and shares no memory with defaults_.
    static std::shared_ptr<UserDefaultsStore> openDefaults() {
        return std::make_shared<UserDefaultsStore>(UserDefaultsStore::standardFilePath());
    }
    // Swaps in a newly read object. To see what the next launch would load, a test has to open a
    // new store after this call.
    void relaunch() { defaults_ = openDefaults(); }

    // The entry as the file holds it, parsed.
    QJsonObject storedObject(const QString& key) const {
        // Reads through a second preferences object, so a change that was made in memory but not
        // saved isn't seen. A missing entry, unreadable JSON and "{}" all come back as an empty
        // object. Tests that must tell these apart compare the raw bytes.
        const std::optional<QByteArray> data = openDefaults()->data(key);
        return data ? QJsonDocument::fromJson(*data).object() : QJsonObject();
    }

    // The order of these three members matters. The folder must exist before the variable can
    // point at it, and the variable must be set before defaults_ looks up the standard path.
    // Otherwise the tests would read and write the real preferences of whoever runs them.
    QTemporaryDir folder_;
    dantrel::test::ScopedEnvironmentVariable configHome_;
    std::shared_ptr<UserDefaultsStore> defaults_;
};

// Opening and reading a store must have no side effects: a missing entry isn't an error worth a
// log line, and no preferences file appears on disk.
TEST_F(ShortcutStoreTest, NothingStoredIsAnEmptyMapAndWritesNothing) {
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.HistoryShortcutStore"));
    const HistoryShortcutStore store(defaults_, QStringLiteral("historyShortcuts"));
    EXPECT_TRUE(store.shortcuts().isEmpty());
    EXPECT_EQ(store.shortcut(HistoryShortcutAction::focusSearch), std::nullopt);
    EXPECT_TRUE(log.messages().isEmpty());
    EXPECT_FALSE(QFile::exists(UserDefaultsStore::standardFilePath()));
}

// The first store goes out of scope before the reopening, so what the second one shows can only
// come from the file. Flags are saved as a decimal number, 1048576 for command. deleteSelected
// comes first in the JSON although it was bound second, because QJsonObject sorts its keys.
TEST_F(ShortcutStoreTest, BindingsSurviveARelaunch) {
    {
        HistoryShortcutStore store(defaults_, QStringLiteral("historyShortcuts"));
        store.setShortcut(commandK, HistoryShortcutAction::focusSearch);
        store.setShortcut(ModeShortcut{51, 0, QStringLiteral("⌫")},
                          HistoryShortcutAction::deleteSelected);
    }
    relaunch();
    const HistoryShortcutStore store(defaults_, QStringLiteral("historyShortcuts"));
    const HistoryShortcutStore::ShortcutMap expected{
        {HistoryShortcutAction::focusSearch, commandK},
        {HistoryShortcutAction::deleteSelected, ModeShortcut{51, 0, QStringLiteral("⌫")}},
    };
    EXPECT_EQ(store.shortcuts(), expected);
    // Caps lock is masked out of the press, while shift makes it a different chord.
    EXPECT_EQ(store.action(keyK, command | capsLock), HistoryShortcutAction::focusSearch);
    EXPECT_EQ(store.action(keyK, command | shift), std::nullopt);
    // Compact JSON with exactly the three members per chord.
    EXPECT_EQ(
        *defaults_->data("historyShortcuts"),
        QByteArray(R"({"deleteSelected":{"display":"⌫","keyCode":51,"modifierFlags":0},)"
                   R"("focusSearch":{"display":"⌘ K","keyCode":40,"modifierFlags":1048576}})"));
}

// One chord belongs to at most one action within a store, so a lookup by chord has a single
// answer. Binding it again takes it from the previous owner without asking.
TEST_F(ShortcutStoreTest, BindingATakenChordMovesIt) {
    HistoryShortcutStore store(defaults_, QStringLiteral("historyShortcuts"));
    store.setShortcut(commandK, HistoryShortcutAction::copySelected);
    int changes = 0;
    // Connected after the first binding, so that one isn't counted.
    QObject::connect(&store, &ShortcutStore::shortcutsChanged, [&] { ++changes; });

    store.setShortcut(commandK, HistoryShortcutAction::focusSearch);

    // Setting a chord signals twice. This isn't a sign that another action lost it: a binding into
    // an empty map also counts 2. Listeners therefore must cope with repeated signals for one
    // change.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(store.shortcut(HistoryShortcutAction::copySelected), std::nullopt);
    EXPECT_EQ(store.shortcut(HistoryShortcutAction::focusSearch), commandK);
    // No reopening or explicit save is needed, as the binding is in the file when setShortcut
    // returns.
    const QJsonObject stored = storedObject("historyShortcuts");
    EXPECT_EQ(stored.keys(), QStringList{"focusSearch"});
}

// The test for a taken chord uses the same comparison as the lookup. Command with caps lock or
// with device bit 0x10 reduces to command and takes ⌘K over, while command and shift or the next
// key code leave it in place.
TEST_F(ShortcutStoreTest, OnlyKeyCodeAndModifierBitsMakeAChord) {
    struct Case {
        std::string name;
        ModeShortcut second;
        // True if the second chord counts as ⌘K, in which case openSettings must lose its binding.
        bool takesOver;
    };
    const std::vector<Case> cases{
        {"command and shift is another chord", {keyK, command | shift, "⇧⌘ K"}, false},
        {"another key is another chord", {keyK + 1, command, "⌘ ;"}, false},
        {"caps lock makes no difference", {keyK, command | capsLock, "⌘ K"}, true},
        {"device bits make no difference", {keyK, command | 0x10, "⌘ K"}, true},
        {"the label makes no difference", {keyK, command, "Super K"}, true},
    };
    for (const Case& given : cases) {
        SCOPED_TRACE(given.name);
        // Opened over the same preferences in each round, so bindings of the round before are
        // still there. The next two calls bring openSettings back to ⌘K whatever was left.
        InterfaceShortcutStore store(defaults_, QStringLiteral("interfaceShortcuts"));
        store.setShortcut(std::nullopt, InterfaceShortcutAction::openSettings);
        store.setShortcut(commandK, InterfaceShortcutAction::openSettings);
        store.setShortcut(given.second, InterfaceShortcutAction::copyLatestTranscription);
        EXPECT_EQ(store.shortcut(InterfaceShortcutAction::openSettings).has_value(),
                  !given.takesOver);
        // Masking is for comparing. The chord itself is kept as given, with its extra bits and its
        // label.
        EXPECT_EQ(store.shortcut(InterfaceShortcutAction::copyLatestTranscription), given.second);
    }
}

// Clearing an action that has no chord is still treated as a change, with one signal and a write.
TEST_F(ShortcutStoreTest, ClearingNotifiesAndRewritesEvenWithNothingToClear) {
    WorkflowShortcutStore store(defaults_, QStringLiteral("workflowShortcuts"));
    int changes = 0;
    QObject::connect(&store, &ShortcutStore::shortcutsChanged, [&] { ++changes; });
    store.setShortcut(std::nullopt, WorkflowShortcutAction::toggleMeetingCapture);
    EXPECT_EQ(changes, 1);
    // Raw bytes, because storedObject() would show a missing entry the same way. From here on the
    // entry exists and is empty.
    EXPECT_EQ(defaults_->data("workflowShortcuts"), QByteArray("{}"));

    store.setShortcut(commandK, WorkflowShortcutAction::importTranscriptionFile);
    store.setShortcut(std::nullopt, WorkflowShortcutAction::importTranscriptionFile);
    // Clearing the last binding leaves "{}" and doesn't remove the entry, and the same is read
    // back after reopening.
    EXPECT_EQ(defaults_->data("workflowShortcuts"), QByteArray("{}"));
    relaunch();
    EXPECT_EQ(defaults_->data("workflowShortcuts"), QByteArray("{}"));
}

// "files" and "Home" are well formed but name no workspace action, so they are skipped while
// "meetings" next to them is kept. Reading alone must not rewrite the file. The next save writes
// the whole map as the store knows it, which is when the unknown members are lost.
TEST_F(ShortcutStoreTest, UnknownMembersAreDroppedAndVanishAtTheNextSave) {
    defaults_->setData("workspaceShortcuts",
                       R"({"files":{"keyCode":3,"modifierFlags":1048576,"display":"⌘ F"},)"
                       R"("meetings":{"keyCode":2,"modifierFlags":1048576,"display":"⌘ D"},)"
                       R"("Home":{"keyCode":4,"modifierFlags":1048576,"display":"⌘ H"}})");
    relaunch();
    WorkspaceShortcutStore store(defaults_, QStringLiteral("workspaceShortcuts"));
    EXPECT_EQ(store.shortcuts().keys(), QList{WorkspaceShortcutAction::meetings});
    EXPECT_EQ(store.action(3, command), std::nullopt);
    EXPECT_EQ(store.action(2, command), WorkspaceShortcutAction::meetings);
    // Untouched until a change is saved.
    EXPECT_TRUE(storedObject("workspaceShortcuts").contains("files"));

    // ⌘K is free here, since meetings holds key 2, so this binding displaces nothing.
    store.setShortcut(commandK, WorkspaceShortcutAction::setup);
    EXPECT_EQ(storedObject("workspaceShortcuts").keys(), (QStringList{"meetings", "setup"}));
}

// Lookups take 16-bit key codes, but a stored code may lie outside that range. Cut to 16 bits,
// 65,576 would become 40 and -1 would become 65,535, so both lookups would wrongly hit. Such
// bindings are still accepted and kept.
TEST_F(ShortcutStoreTest, KeyCodesBeyondSixteenBitsNeverMatch) {
    WorkflowShortcutStore store(defaults_, QStringLiteral("workflowShortcuts"));
    store.setShortcut(ModeShortcut{65'536 + keyK, command, "⌘ ?"},
                      WorkflowShortcutAction::toggleMeetingCapture);
    EXPECT_EQ(store.action(keyK, command), std::nullopt);
    store.setShortcut(ModeShortcut{-1, command, "⌘ ?"},
                      WorkflowShortcutAction::importTranscriptionFile);
    EXPECT_EQ(store.action(65'535, command), std::nullopt);
    EXPECT_EQ(store.shortcuts().size(), 2);
}

// A taken chord is moved within one store. The same chord in two stores stays in both, and both
// answer, so whoever asks several stores has to decide which goes first.
TEST_F(ShortcutStoreTest, StoresDoNotLookAtEachOther) {
    const QUuid mode = QUuid::createUuid();
    WorkflowShortcutStore workflow(defaults_, QStringLiteral("workflowShortcuts"));
    ModeShortcutStore modes(defaults_, QStringLiteral("modeShortcuts"));
    workflow.setShortcut(commandK, WorkflowShortcutAction::toggleMeetingCapture);
    modes.setShortcut(commandK, mode);
    EXPECT_EQ(workflow.action(keyK, command), WorkflowShortcutAction::toggleMeetingCapture);
    EXPECT_EQ(modes.modeID(keyK, command), mode);
}

// Broken entries, for every store: the map starts empty, one line is
// logged, the entry is left as it is, and the next binding replaces it.
struct StoreFamily {
    // Also the last part of the log category, so it must match the class name used there.
    std::string name;
    QString storageKey;
    QString category;
    // The word that stands for the store in its decoding message.
    QString noun;
    // Opens the store over the defaults and binds ⌘K to one of its keys.
    std::function<std::unique_ptr<ShortcutStore>(std::shared_ptr<UserDefaultsStore>)> open;
    std::function<void(ShortcutStore&)> bindCommandK;
    // The JSON member name under which the bound key is saved.
    QString boundName;
};

// Hides the store type and its key type behind the two functions, so the loops can treat a store
// bound by action and one bound by mode alike.
template <typename Store, typename Key>
StoreFamily family(const char* name, const char* noun, Key key, QString boundName) {
    return {name,
            QString(Store::defaultStorageKey),
            QStringLiteral("com.dantrel.%1").arg(QLatin1String(name)),
            QString::fromLatin1(noun),
            [](std::shared_ptr<UserDefaultsStore> defaults) -> std::unique_ptr<ShortcutStore> {
                // The static_cast in the binding function below relies on this: it is valid just
                // for a store opened by the same family, as nothing checks the type at run time.
                return std::make_unique<Store>(std::move(defaults),
                                               QString(Store::defaultStorageKey));
            },
            [key](ShortcutStore& store) { static_cast<Store&>(store).setShortcut(commandK, key); },
            std::move(boundName)};
}

// A fixed value, so the name it is saved under can be written out as a literal in the mode family.
const QUuid boundMode{QStringLiteral("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}")};

// The mode row expects its UUID in upper case and without braces, although boundMode is written in
// lower case with them.
std::vector<StoreFamily> families() {
    return {
        family<HistoryShortcutStore>("HistoryShortcutStore", "history",
                                     HistoryShortcutAction::focusSearch, "focusSearch"),
        family<InterfaceShortcutStore>("InterfaceShortcutStore", "interface",
                                       InterfaceShortcutAction::openSettings, "openSettings"),
        family<WorkflowShortcutStore>("WorkflowShortcutStore", "workflow",
                                      WorkflowShortcutAction::toggleMeetingCapture,
                                      "toggleMeetingCapture"),
        family<WorkspaceShortcutStore>("WorkspaceShortcutStore", "workspace",
                                       WorkspaceShortcutAction::history, "history"),
        family<ModeShortcutStore>("ModeShortcutStore", "mode", boundMode,
                                  "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"),
    };
}

// Stored bytes that can't be decoded, and the reason the log must give.
struct BrokenEntry {
    std::string name;
    QByteArray data;
    // The part of the message after the colon. It names the faulty member by its path, such as
    // "x.display".
    QString description;
};

// The member "x" names no action and no mode, yet its faults are reported. Members are thus
// checked for shape before unknown names are dropped. One bad member makes the whole entry fail,
// even beside a good one. Values aren't converted: "40" and 40.5 are refused as key codes, and -1
// as modifier flags.
const std::vector<BrokenEntry> brokenEntries{
    {"not JSON", "{not json", "The data couldn't be read because it isn't in the correct format."},
    {"not an object", "[1,2]", "The data couldn't be read because it isn't in the correct format."},
    {"a member that is no object", R"({"x":3})",
     "The data couldn't be read because \"x\" isn't in the correct format."},
    {"a member without display", R"({"x":{"keyCode":40,"modifierFlags":1048576}})",
     "The data couldn't be read because \"x.display\" is missing."},
    {"a good member beside a broken one",
     R"({"a":{"keyCode":1,"modifierFlags":0,"display":"S"},"x":{"keyCode":40,"display":"K"}})",
     "The data couldn't be read because \"x.modifierFlags\" is missing."},
    {"a text key code", R"({"x":{"keyCode":"40","modifierFlags":0,"display":"K"}})",
     "The data couldn't be read because \"x.keyCode\" isn't in the correct format."},
    {"a fractional key code", R"({"x":{"keyCode":40.5,"modifierFlags":0,"display":"K"}})",
     "The data couldn't be read because \"x.keyCode\" isn't in the correct format."},
    {"negative modifier flags", R"({"x":{"keyCode":40,"modifierFlags":-1,"display":"K"}})",
     "The data couldn't be read because \"x.modifierFlags\" isn't in the correct format."},
    {"a number as display", R"({"x":{"keyCode":40,"modifierFlags":0,"display":7}})",
     "The data couldn't be read because \"x.display\" isn't in the correct format."},
};

TEST_F(ShortcutStoreTest, ABrokenEntryIsLoggedKeptAndReplacedByTheNextBinding) {
    for (const StoreFamily& store : families()) {
        for (const BrokenEntry& broken : brokenEntries) {
            SCOPED_TRACE(store.name + ": " + broken.name);
            const QByteArray& data = broken.data;
            // Overwrites what the round before bound under this key, so each round starts from the
            // broken bytes.
            defaults_->setData(store.storageKey, data);
            relaunch();

            // Has to exist before the store is opened, because the entry is decoded and the
            // message logged while opening.
            const dantrel::test::LogCapture log(store.category);
            const std::unique_ptr<ShortcutStore> opened = store.open(defaults_);
            const QList<std::pair<QtMsgType, QString>> expected{
                {QtCriticalMsg, QStringLiteral("Failed to decode %1 shortcuts: %2")
                                    .arg(store.noun, broken.description)},
            };
            EXPECT_EQ(log.messages(), expected);
            // Opening must not repair or clear the entry: the bytes on disk are still exactly
            // those written above.
            EXPECT_EQ(openDefaults()->data(store.storageKey), data);

            store.bindCommandK(*opened);
            // The new binding is the sole member. Nothing of the broken entry is merged in, not
            // even its readable members, because the map started empty.
            EXPECT_EQ(storedObject(store.storageKey),
                      (QJsonObject{{store.boundName, commandK.toJson()}}));
        }
    }
}

// "{}" is what clearing leaves behind, so it has to load silently, unlike the broken entries.
TEST_F(ShortcutStoreTest, AnEmptyObjectIsAnEmptyMapWithoutAMessage) {
    for (const StoreFamily& store : families()) {
        SCOPED_TRACE(store.name);
        defaults_->setData(store.storageKey, "{}");
        const dantrel::test::LogCapture log(store.category);
        const std::unique_ptr<ShortcutStore> opened = store.open(defaults_);
        EXPECT_TRUE(log.messages().isEmpty());
        int changes = 0;
        QObject::connect(opened.get(), &ShortcutStore::shortcutsChanged, [&] { ++changes; });
        store.bindCommandK(*opened);
        // Two signals, although no other key held the chord.
        EXPECT_EQ(changes, 2);
    }
}

// A mode is recognised by a UUID without braces, in either case. The braced spelling of the same
// UUID is dropped with "not-a-uuid", so its key 9 neither replaces the good chord nor becomes a
// second one.
TEST_F(ShortcutStoreTest, ModeIdentifiersAreWrittenUpperCase) {
    const QString lower = QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    defaults_->setData(
        "modeShortcuts",
        QStringLiteral(R"({"%1":{"keyCode":8,"modifierFlags":1572864,"display":"⌥⌘ C"},)"
                       R"("not-a-uuid":{"keyCode":9,"modifierFlags":0,"display":"V"},)"
                       R"("{%1}":{"keyCode":9,"modifierFlags":0,"display":"V"}})")
            .arg(lower)
            .toUtf8());
    relaunch();
    ModeShortcutStore store(defaults_, QStringLiteral("modeShortcuts"));
    EXPECT_EQ(store.shortcuts().keys(), QList{boundMode});
    // 0x180000 is the 1572864 from the entry: command 0x100000 plus option 0x80000.
    EXPECT_EQ(store.modeID(8, 0x180000), boundMode);
    EXPECT_EQ(store.modeID(9, 0), std::nullopt);

    const QUuid other = QUuid::createUuid();
    // Saving for one mode writes the whole map, so the identifier loaded in lower case is turned
    // into upper case as well.
    store.setShortcut(ModeShortcut{9, command, "⌘ V"}, other);
    relaunch();
    QStringList expected{boundMode.toString(QUuid::WithoutBraces).toUpper(),
                         other.toString(QUuid::WithoutBraces).toUpper()};
    // QJsonObject gives its keys sorted, and the random UUID may fall before or after the fixed
    // one.
    expected.sort();
    EXPECT_EQ(storedObject("modeShortcuts").keys(), expected);
}

// The store holds plain identifiers and doesn't know which modes exist. A chord can therefore lead
// to the identifier of a mode that is gone, and the caller has to handle that. The stale binding
// goes away once another mode takes the chord.
TEST_F(ShortcutStoreTest, AChordOfADeletedModeStaysUntilTaken) {
    const QUuid deleted = QUuid::createUuid();
    const QUuid kept = QUuid::createUuid();
    {
        ModeShortcutStore store(defaults_, QStringLiteral("modeShortcuts"));
        store.setShortcut(commandK, deleted);
    }
    relaunch();
    ModeShortcutStore store(defaults_, QStringLiteral("modeShortcuts"));
    EXPECT_EQ(store.modeID(keyK, command), deleted);
    store.setShortcut(commandK, kept);
    EXPECT_EQ(store.shortcuts().keys(), QList{kept});
}

} // namespace shortcutStoreTests
} // namespace
} // namespace velmora
