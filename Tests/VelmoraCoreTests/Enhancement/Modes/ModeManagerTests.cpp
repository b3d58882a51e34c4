/*
 * Tests ModeManager over a real settings file in a temporary folder, so that both the live object
 * and what a later start reads back can be checked. makeManager builds a manager over the
 * fixture's current store, while reopenManager first swaps in a new store on the same path, which
 * leaves only what reached the file. Tests of damaged or unusual stored data put it into the store
 * before they build the manager. Where messages are counted, the log capture exists before the
 * calls that cause them and listens to one category only.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {
namespace modeManagerTests {

const QString logCategory = QStringLiteral("com.dantrel.ModeManager");
const QString editorApp = QStringLiteral("org.gnome.TextEditor.desktop");
const QString chatApp = QStringLiteral("Slack");

// Each call draws a new random id, so two modes made with the same name still count as different.
// A test has to keep the returned value if it wants to compare or delete that mode later.
TranscriptionMode makeCustomMode(const QString& name) {
    // Designated initialisers must follow the declaration order of the struct, so a field moved
    // there has to move here as well.
    return TranscriptionMode{
        .id = QUuid::createUuid(),
        .name = name,
        .icon = QStringLiteral("star"),
        .isBuiltIn = false,
        .aiEnabled = true,
        .aiPrompt = QStringLiteral("Rewrite as ") + name,
        .aiProvider = QStringLiteral("OpenAI"),
        .aiModel = std::nullopt,
        .useSelectedTextContext = false,
        .useApplicationContext = true,
        .useClipboardContext = false,
        .autoPaste = true,
        .language = QStringLiteral("auto"),
        .promptHints = std::nullopt,
        .examples = {ModeExample{QStringLiteral("in"), QStringLiteral("out")}},
        .outputLanguage = std::nullopt,
    };
}

// The list expected after a start: the built-in modes in their own order, then the custom ones in
// the order given. A start never mixes the two groups in these tests.
QList<TranscriptionMode> builtInsFollowedBy(const QList<TranscriptionMode>& custom) {
    return BuiltInModes::allBuiltIn() + custom;
}

QByteArray encodedArray(const QJsonArray& array) {
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

class ModeManagerTest : public testing::Test {
protected:
    QTemporaryDir folder_;
    // The order of the three members matters: the path is made from the folder and the store from
    // the path, and members are initialised from top to bottom.
    const QString storePath_ = folder_.filePath(QStringLiteral("com.dantrel.direct.json"));
    std::shared_ptr<UserDefaultsStore> store_ = std::make_shared<UserDefaultsStore>(storePath_);

    // A manager as the program builds it at start-up, over the store.
    std::unique_ptr<ModeManager>
    makeManager(AppDistributionChannel channel = AppDistributionChannel::direct) const {
        // The manager shares the store with the test, so a test can read a key the manager wrote,
        // or change one while the manager is alive.
        return std::make_unique<ModeManager>(store_, channel);
    }

    // A manager over the same file opened afresh, as after a restart.
    std::unique_ptr<ModeManager> reopenManager() {
        // The member itself is replaced, so later checks through store_ also read the reopened
        // file. Some tests call this while their first manager is still alive; its changes must
        // therefore be in the file without waiting for its destruction.
        store_ = std::make_shared<UserDefaultsStore>(storePath_);
        return makeManager();
    }

    // A missing key becomes empty bytes, which parse to a null document. Its array and object are
    // empty, so a value that was not written fails the comparison instead of crashing the test.
    QJsonDocument storedDocument(QLatin1StringView key) const {
        return QJsonDocument::fromJson(store_->data(key).value_or(QByteArray()));
    }
};

TEST_F(ModeManagerTest, FirstStartOffersTheBuiltInModesAndWritesNothing) {
    const auto manager = makeManager();

    EXPECT_EQ(manager->modes(), BuiltInModes::allBuiltIn());
    EXPECT_EQ(manager->activeModeId(), BuiltInModes::voice().id);
    EXPECT_EQ(manager->activeMode(), BuiltInModes::voice());
    EXPECT_TRUE(manager->appModeMap().isEmpty());
    // The folder starts empty, so the file would only exist if building the manager or calling the
    // getters had written something to disk.
    EXPECT_FALSE(QFile::exists(storePath_));
}

TEST_F(ModeManagerTest, ChannelWithoutAgentModeLeavesTheAgentModeOut) {
    const auto manager = makeManager(AppDistributionChannel::appStore);

    QList<TranscriptionMode> expected = BuiltInModes::allBuiltIn();
    // Index 6, counted from zero, is the agent mode. The index depends on the order of allBuiltIn,
    // so a built-in mode inserted or moved ahead of it changes the number needed here.
    expected.removeAt(6);
    EXPECT_EQ(manager->modes(), expected);
}

TEST_F(ModeManagerTest, CustomModesActiveModeAndRulesSurviveARestart) {
    const TranscriptionMode standup = makeCustomMode(QStringLiteral("Standup"));
    const TranscriptionMode haiku = makeCustomMode(QStringLiteral("Haiku"));
    {
        const auto manager = makeManager();
        manager->addMode(standup);
        manager->addMode(haiku);
        manager->setActiveMode(haiku);
        manager->setMode(standup, editorApp);
        // A rule may name a built-in mode as well as a custom one; both kinds are read back below.
        manager->setMode(BuiltInModes::casual(), chatApp);
    }

    const auto reopened = reopenManager();
    EXPECT_EQ(reopened->modes(), builtInsFollowedBy({standup, haiku}));
    EXPECT_EQ(reopened->activeMode(), haiku);
    EXPECT_EQ(reopened->appModeMap(), (QMap<QString, QUuid>{{editorApp, standup.id},
                                                            {chatApp, BuiltInModes::casual().id}}));

    // The stored forms: every mode in list order, upper-case identifiers.
    EXPECT_EQ(storedDocument(ModeManager::modesKey).array().size(), 10);
    // QUuid prints lower-case letters, hence the conversion before the comparison. The store was
    // reopened above, so this text comes from the file.
    EXPECT_EQ(store_->string(ModeManager::activeModeKey),
              haiku.id.toString(QUuid::WithoutBraces).toUpper());
    // A rule is stored as a plain identifier under the application's name, without braces. This
    // one has digits only, so it says nothing about letter case.
    EXPECT_EQ(storedDocument(ModeManager::appModeMapKey).object().value(chatApp).toString(),
              QStringLiteral("00000000-0000-0000-0000-000000000004"));
}

TEST_F(ModeManagerTest, ANewOrderSurvivesARestartOnlyWhenStored) {
    const TranscriptionMode first = makeCustomMode(QStringLiteral("First"));
    const TranscriptionMode second = makeCustomMode(QStringLiteral("Second"));
    {
        const auto manager = makeManager();
        manager->addMode(first);
        manager->addMode(second);
        // Changes the list in memory only. The file still has the order left by the second
        // addMode, so the next start gives First before Second again.
        manager->setModes(builtInsFollowedBy({second, first}));
        EXPECT_EQ(manager->modes(), builtInsFollowedBy({second, first}));
    }
    EXPECT_EQ(reopenManager()->modes(), builtInsFollowedBy({first, second}))
        << "assigning the list alone writes nothing";

    {
        // Built over the store that reopenManager has just put in place, so it starts from the old
        // order, First then Second.
        const auto manager = makeManager();
        int changes = 0;
        QObject::connect(manager.get(), &ModeManager::modesChanged, [&changes] { ++changes; });
        manager->setModesAndStore(builtInsFollowedBy({second, first}));
        // Assigning and storing together must signal once, not once for each half.
        EXPECT_EQ(changes, 1);
    }
    EXPECT_EQ(reopenManager()->modes(), builtInsFollowedBy({second, first}));
}

TEST_F(ModeManagerTest, EditsOfBuiltInModesLastOnlyUntilTheNextStart) {
    const TranscriptionMode first = makeCustomMode(QStringLiteral("First"));
    const TranscriptionMode second = makeCustomMode(QStringLiteral("Second"));
    TranscriptionMode editedSmart = BuiltInModes::smart();
    editedSmart.aiPrompt = QStringLiteral("Be brief.");
    {
        const auto manager = makeManager();
        manager->addMode(first);
        manager->addMode(second);
        manager->updateMode(editedSmart);
        // Smart stands at index 1, right after Voice at 0. The edit shows in the running manager
        // at once.
        EXPECT_EQ(manager->modes().at(1), editedSmart);
    }

    // The edited prompt is gone because a start uses the built-in modes as the code defines them;
    // only custom modes are taken from the stored list.
    EXPECT_EQ(reopenManager()->modes(), builtInsFollowedBy({first, second}));
}

TEST_F(ModeManagerTest, OneMalformedStoredModeCostsOnlyItself) {
    const TranscriptionMode first = makeCustomMode(QStringLiteral("First"));
    const TranscriptionMode second = makeCustomMode(QStringLiteral("Second"));
    QJsonObject malformed = makeCustomMode(QStringLiteral("Broken")).toJson();
    // One missing required key is enough to make an entry undecodable. It sits between two good
    // entries, so the test also shows that reading goes on after the failure.
    malformed.remove(QStringLiteral("autoPaste"));
    // No built-in modes are stored here, yet the manager still lists them first.
    store_->setData(ModeManager::modesKey,
                    encodedArray({first.toJson(), malformed, second.toJson()}));
    const dantrel::test::LogCapture log(logCategory);

    const auto manager = makeManager();

    EXPECT_EQ(manager->modes(), builtInsFollowedBy({first, second}));
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages().constFirst().first, QtCriticalMsg);
    // The index counts from zero within the stored array, not within the resulting list: First is
    // 0, the broken entry 1, Second 2. The text after the colon is left open.
    EXPECT_TRUE(log.messages().constFirst().second.startsWith(
        QStringLiteral("Failed to decode saved mode at index 1: ")));
}

TEST_F(ModeManagerTest, UnreadableModesDataGivesTheBuiltInModesUntilTheNextSave) {
    // The text breaks off inside the first object, so there is no valid array to go through entry
    // by entry, and the whole value is given up with a single message.
    const QByteArray unreadable("[{\"id\": ");
    store_->setData(ModeManager::modesKey, unreadable);
    const dantrel::test::LogCapture log(logCategory);

    const auto manager = makeManager();
    EXPECT_EQ(manager->modes(), BuiltInModes::allBuiltIn());
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages().constFirst().second.startsWith(
        QStringLiteral("Failed to decode saved modes: ")));
    // Starting must leave the unreadable bytes as they are. They are replaced only when a change
    // saves the list, which addMode does next.
    EXPECT_EQ(store_->data(ModeManager::modesKey), unreadable);

    const TranscriptionMode added = makeCustomMode(QStringLiteral("Added"));
    manager->addMode(added);
    EXPECT_EQ(reopenManager()->modes(), builtInsFollowedBy({added}));
}

// The two getters part ways here. activeModeId keeps any identifier that could be read, even if no
// mode has it, while activeMode looks for the mode and gives Voice when there is none. A text that
// is no identifier, such as the name "Email", gives Voice from both.
TEST_F(ModeManagerTest, ActiveModeFallsBackToVoiceWithoutLosingTheStoredIdentifier) {
    struct Case {
        const char* name;
        QString stored;
        QUuid expectedActiveModeId;
        QUuid expectedActiveMode;
    };
    // QUuid compares by value, so the upper-case and the lower-case stored text both have to equal
    // this one.
    const QUuid unknown = QUuid::fromString(QStringLiteral("0d0d0d0d-aaaa-4222-8333-444444444444"));
    const QUuid voice = BuiltInModes::voice().id;
    const QUuid email = BuiltInModes::email().id;
    const Case cases[] = {
        {"an identifier of a mode", QStringLiteral("00000000-0000-0000-0000-000000000003"), email,
         email},
        {"an identifier of no mode", QStringLiteral("0D0D0D0D-AAAA-4222-8333-444444444444"),
         unknown, voice},
        {"an identifier in lower case", QStringLiteral("0d0d0d0d-aaaa-4222-8333-444444444444"),
         unknown, voice},
        {"no identifier at all", QStringLiteral("Email"), voice, voice},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        store_->setString(ModeManager::activeModeKey, testCase.stored);
        // The stored identifier is read by a new manager in each round; one kept from an earlier
        // round would still hold the earlier identifier.
        const auto manager = makeManager();
        EXPECT_EQ(manager->activeModeId(), testCase.expectedActiveModeId);
        EXPECT_EQ(manager->activeMode().id, testCase.expectedActiveMode);
    }
}

TEST_F(ModeManagerTest, CyclingVisitsEveryModeAndWraps) {
    const TranscriptionMode custom = makeCustomMode(QStringLiteral("Custom"));
    const auto manager = makeManager();
    manager->addMode(custom);

    QList<QUuid> visited;
    // As many steps as there are modes, starting from Voice at index 0. With eight built-in modes
    // and one custom mode, the steps reach indexes 1 to 8 and then 0.
    for (int step = 0; step < manager->modes().size(); ++step) {
        manager->cycleMode();
        visited.append(manager->activeModeId());
    }

    QList<QUuid> expected;
    // Counts from 1 up to the size, so that the remainder turns the last index back to the first:
    // 9 % 9 is 0.
    for (qsizetype index = 1; index <= manager->modes().size(); ++index) {
        expected.append(manager->modes().at(index % manager->modes().size()).id);
    }
    EXPECT_EQ(visited, expected);
    // The last step came back to Voice, and each step is expected to store its result like a
    // direct choice does.
    EXPECT_EQ(store_->string(ModeManager::activeModeKey),
              QStringLiteral("00000000-0000-0000-0000-000000000001"));
}

TEST_F(ModeManagerTest, CyclingDoesNothingWithoutTheActiveModeInTheList) {
    const auto manager = makeManager();
    const TranscriptionMode outside = makeCustomMode(QStringLiteral("Outside"));
    // A mode that is not in the list may still be made active. Cycling then has no position to go
    // on from and leaves the identifier alone, rather than jumping to the first mode.
    manager->setActiveMode(outside);
    manager->cycleMode();
    EXPECT_EQ(manager->activeModeId(), outside.id);

    // With an empty list there is no next mode at all, and the active identifier must outlast that
    // too.
    manager->setModes({});
    manager->cycleMode();
    EXPECT_EQ(manager->activeModeId(), outside.id);
}

TEST_F(ModeManagerTest, DeletingTheActiveCustomModeActivatesVoiceAndKeepsRulesNamingIt) {
    const TranscriptionMode custom = makeCustomMode(QStringLiteral("Custom"));
    // modeForCurrentApp consults the rules only with this switch on, so it has to be set for the
    // lookups below.
    store_->setBoolean(AppPreferencesKeys::perAppModeEnabled, true);
    const auto manager = makeManager();
    manager->addMode(custom);
    // Notes is active before the custom mode, so that Voice after the deletion is clearly a fixed
    // choice and not a return to the previous mode.
    manager->setActiveMode(BuiltInModes::notes());
    manager->setActiveMode(custom);
    manager->setMode(custom, editorApp);
    ASSERT_EQ(manager->modeForCurrentApp(editorApp), custom);

    // Deletion goes by id: a copy with another name still removes the stored mode.
    TranscriptionMode renamedCopy = custom;
    renamedCopy.name = QStringLiteral("Renamed");
    manager->deleteMode(renamedCopy);

    EXPECT_EQ(manager->modes(), BuiltInModes::allBuiltIn());
    EXPECT_EQ(manager->activeModeId(), BuiltInModes::voice().id);
    // The rule keeps the id of the deleted mode. The lookup finds no mode for it and yields Voice,
    // which is also the active mode by now.
    EXPECT_EQ(manager->appModeMap().value(editorApp), custom.id);
    EXPECT_EQ(manager->modeForCurrentApp(editorApp), BuiltInModes::voice());

    const auto reopened = reopenManager();
    EXPECT_EQ(reopened->modes(), BuiltInModes::allBuiltIn());
    EXPECT_EQ(reopened->activeModeId(), BuiltInModes::voice().id);
    EXPECT_EQ(reopened->appModeMap().value(editorApp), custom.id);
}

TEST_F(ModeManagerTest, BuiltInModesCannotBeDeletedAndUnknownModesAreNotUpdated) {
    const auto manager = makeManager();
    manager->setActiveMode(BuiltInModes::smart());
    // Removes the key without the manager's knowledge. Should one of the next two calls write the
    // active mode, the key would be back and the last check would fail; the manager's own value in
    // memory is untouched.
    store_->removeObject(ModeManager::activeModeKey);

    manager->deleteMode(BuiltInModes::smart());
    // The new id belongs to no mode in the list, and updating must not turn into adding.
    manager->updateMode(makeCustomMode(QStringLiteral("Unknown")));

    EXPECT_EQ(manager->modes(), BuiltInModes::allBuiltIn());
    EXPECT_EQ(manager->activeModeId(), BuiltInModes::smart().id);
    EXPECT_FALSE(store_->object(ModeManager::modesKey).isValid());
    EXPECT_FALSE(store_->object(ModeManager::activeModeKey).isValid());
}

TEST_F(ModeManagerTest, ClearingARuleThatDoesNotExistStillStoresTheRulesAndLogs) {
    const auto manager = makeManager();
    const dantrel::test::LogCapture log(logCategory);

    manager->setMode(BuiltInModes::email(), chatApp);
    // An absent mode clears the rule of that application. Here there is none to clear, so the map
    // keeps its single entry, but the call still logs, with the word "default" where a mode name
    // would stand.
    manager->setMode(std::nullopt, editorApp);

    EXPECT_EQ(storedDocument(ModeManager::appModeMapKey).object(),
              (QJsonObject{{chatApp, "00000000-0000-0000-0000-000000000003"}}));
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], std::pair(QtInfoMsg, QStringLiteral("Set mode Email for app Slack")));
    EXPECT_EQ(messages[1], std::pair(QtInfoMsg, "Set mode default for app " + editorApp));
}

TEST_F(ModeManagerTest, RulesPickTheModeOfTheFrontmostApplicationOnlyWhenSwitchedOn) {
    struct Case {
        const char* name;
        // Empty means the key is not set at all, a state apart from a stored false; both must
        // leave the rules off.
        std::optional<bool> perAppModeEnabled;
        AppDistributionChannel channel;
        std::optional<QString> frontmost;
        TranscriptionMode expected;
    };
    // The active mode is Notes and the only rule gives Casual, so each result tells which way was
    // taken. Casual can come only from the rule, Notes only from the fallback, as for "slack",
    // which differs from "Slack" by one letter's case.
    const Case cases[] = {
        {"rule of the frontmost application", true, AppDistributionChannel::direct, chatApp,
         BuiltInModes::casual()},
        {"the App Store build offers rules too", true, AppDistributionChannel::appStore, chatApp,
         BuiltInModes::casual()},
        {"rules switched off", false, AppDistributionChannel::direct, chatApp,
         BuiltInModes::notes()},
        {"switch never set", std::nullopt, AppDistributionChannel::direct, chatApp,
         BuiltInModes::notes()},
        {"no frontmost application", true, AppDistributionChannel::direct, std::nullopt,
         BuiltInModes::notes()},
        {"an application without a rule", true, AppDistributionChannel::direct,
         QStringLiteral("firefox.desktop"), BuiltInModes::notes()},
        {"identifiers match exactly", true, AppDistributionChannel::direct, QStringLiteral("slack"),
         BuiltInModes::notes()},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // All rounds share one store. Without this removal, the case where the switch was never
        // set would find the false left by the round before it.
        store_->removeObject(AppPreferencesKeys::perAppModeEnabled);
        if (testCase.perAppModeEnabled) {
            store_->setBoolean(AppPreferencesKeys::perAppModeEnabled, *testCase.perAppModeEnabled);
        }
        const auto manager = makeManager(testCase.channel);
        manager->setActiveMode(BuiltInModes::notes());
        manager->setMode(BuiltInModes::casual(), chatApp);
        EXPECT_EQ(manager->modeForCurrentApp(testCase.frontmost), testCase.expected);
    }
}

TEST_F(ModeManagerTest, StoredRulesKeepEveryEntryThatNamesAMode) {
    // Three entries, of which one survives: the second value is a mode's name instead of an
    // identifier, and the third is a number. Each bad entry is dropped by itself.
    store_->setData(ModeManager::appModeMapKey,
                    QJsonDocument(QJsonObject{{editorApp, "00000000-0000-0000-0000-000000000005"},
                                              {chatApp, "casual"},
                                              {"kitty", 4}})
                        .toJson());
    EXPECT_EQ(makeManager()->appModeMap(),
              (QMap<QString, QUuid>{{editorApp, BuiltInModes::notes().id}}));

    // Here the JSON as a whole is broken, so no entry can be saved and the map is empty.
    store_->setData(ModeManager::appModeMapKey, QByteArray("{\"Slack\""));
    // Created after the first half, so the single message counted below belongs to the broken map
    // and not to the entries dropped earlier.
    const dantrel::test::LogCapture log(logCategory);
    EXPECT_TRUE(makeManager()->appModeMap().isEmpty());
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages().constFirst().second.startsWith(
        QStringLiteral("Failed to decode app mode map: ")));
}

TEST_F(ModeManagerTest, ChangesAreSignalled) {
    const auto manager = makeManager();
    int modesChanges = 0;
    int activeChanges = 0;
    int ruleChanges = 0;
    QObject::connect(manager.get(), &ModeManager::modesChanged, [&] { ++modesChanges; });
    QObject::connect(manager.get(), &ModeManager::activeModeIdChanged, [&] { ++activeChanges; });
    QObject::connect(manager.get(), &ModeManager::appModeMapChanged, [&] { ++ruleChanges; });

    const TranscriptionMode custom = makeCustomMode(QStringLiteral("Custom"));
    manager->addMode(custom);
    manager->setActiveMode(custom);
    manager->setMode(custom, editorApp);
    manager->deleteMode(custom);

    // Adding and deleting change the list twice. The active mode changes when the custom mode is
    // chosen and again when its deletion brings back Voice. The rules change only once, as
    // deleting a mode leaves its rule in place.
    EXPECT_EQ(modesChanges, 2);
    EXPECT_EQ(activeChanges, 2);
    EXPECT_EQ(ruleChanges, 1);
}

} // namespace modeManagerTests
} // namespace
} // namespace velmora
