/*
 * Checks how API keys are stored, read, migrated and deleted, and how they reach the cloud engines
 * built from them. Each key has a current service name and a legacy one; reads fall back to the
 * legacy item and move it forward, while successful writes and deletes clear it. The first group
 * uses a fake keychain whose contents, scripted reads and refusals the tests control, and compares
 * the captured log. The second repeats the main paths on a live keyring under a random prefix, and
 * the last test follows the signals sent when a keyring stops or resumes answering.
 */
#include "Support/LogCapture.h"
#include "Support/RunTask.h"
#include "Support/TestEnvironment.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Engines/Cloud/CloudCircuitBreakerTranscriptionEngine.h"
#include "VelmoraCore/Engines/Cloud/DeepgramEngine.h"
#include "VelmoraCore/Engines/Cloud/GroqEngine.h"
#include "VelmoraCore/Engines/Cloud/OpenAIWhisperEngine.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Platform/Desktop/SecretServiceKeychain.h"
#include "VelmoraCore/Providers/AIProvider.h"
#include "VelmoraCore/Providers/CloudProviderCircuitBreaker.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCoreTests/System/KeychainTestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

using Status = KeychainClient::Status;
using Query = KeychainClient::Query;
using LogLines = QList<std::pair<QtMsgType, QString>>;

// LogCapture is given this category, so it must match the one the manager logs under; otherwise
// the log comparisons would miss its messages.
const QString logCategory = QStringLiteral("com.dantrel.APIKeyManager");

// Builds the expected log, with every line at critical level. The comparisons are exact, so a
// surplus, missing or reordered message fails a test.
LogLines critical(std::initializer_list<const char*> lines) {
    LogLines result;
    for (const char* line : lines) {
        result.append({QtCriticalMsg, QString::fromUtf8(line)});
    }
    return result;
}

// Members are built in the order they are declared, and later ones use earlier ones: the
// preferences need the folder, the manager needs the keychain and the preferences, and the
// transport needs the network manager and the clock. Reordering them would hand a constructor
// something not yet built.
class APIKeyManagerTest : public testing::Test {
protected:
    QTemporaryDir folder_;
    AppPreferences preferences_{
        std::make_shared<UserDefaultsStore>(folder_.filePath(QStringLiteral("defaults.json")))};
    test::FakeKeychain keychain_;
    APIKeyManager manager_{keychain_.client(), preferences_};
    // A reference into the fake, not a copy: what a test plants here is what the manager finds,
    // and what the manager writes shows up here.
    test::FakeKeychain::State& items_ = keychain_.state();
    BootTimeClock clock_;
    QNetworkAccessManager network_;
    ProviderHTTPTransport transport_{network_, clock_};

    const QString openAI_ = QStringLiteral("com.dantrel.apikey.openai");
    const QString legacyOpenAI_ = QStringLiteral("com.velmora.apikey.openai");
};

// The keychain is empty, so a lookup has to go through both names and the full sequence becomes
// visible. The second field of the query stays empty, which means the service name alone
// identifies an item. Groq has two separate keys, one for transcription and one for language
// models, told apart by "ai." and "(llm)" in the service name.
TEST_F(APIKeyManagerTest, KeysAreLookedUpByServiceNameAloneWithTheLegacyNameSecond) {
    struct Case {
        std::function<void()> read;
        QString current;
        QString legacy;
    };
    const Case cases[] = {
        {[&] { manager_.getAPIKey(CloudProvider::openAI); }, "com.dantrel.apikey.openai",
         "com.velmora.apikey.openai"},
        {[&] { manager_.hasAPIKey(CloudProvider::deepgram); }, "com.dantrel.apikey.deepgram",
         "com.velmora.apikey.deepgram"},
        {[&] { manager_.getAPIKey(CloudProvider::groq); }, "com.dantrel.apikey.groq",
         "com.velmora.apikey.groq"},
        {[&] { manager_.getAIAPIKey(AIProvider::groq); }, "com.dantrel.ai.apikey.groq (llm)",
         "com.velmora.ai.apikey.groq (llm)"},
        {[&] { manager_.getAIAPIKey(AIProvider::xai); }, "com.dantrel.ai.apikey.xai (grok)",
         "com.velmora.ai.apikey.xai (grok)"},
    };
    for (const Case& testCase : cases) {
        // The fake gathers requests across calls, so they are cleared to leave just those of this
        // case.
        items_.requests.clear();
        testCase.read();
        EXPECT_EQ(items_.requests, (QList<std::pair<QString, Query>>{
                                       {"read", Query{testCase.current, {}}},
                                       {"read", Query{testCase.legacy, {}}},
                                   }))
            << testCase.current.toStdString();
    }
}

// Three outcomes are kept apart. A missing item is normal and gives no key and no log line; a
// failed read gives no key and logs its status; a successful read is trimmed, and blanks alone
// count as no key. Data that is absent or not UTF-8 is also logged, with status 0, because the
// keychain itself reported success.
TEST_F(APIKeyManagerTest, ReadFailuresGiveNoKeyAndLogTheServiceAndStatus) {
    struct Case {
        const char* name;
        test::FakeKeychain::ScriptedRead read;
        std::optional<QString> expected;
        LogLines log;
    };
    const Case cases[] = {
        {"no item", {KeychainClient::itemNotFound, std::nullopt}, std::nullopt, {}},
        {"service unavailable",
         {KeychainClient::notAvailable, std::nullopt},
         std::nullopt,
         critical({"Keychain read failed for com.dantrel.apikey.openai: -25291"})},
        {"parameter error",
         {KeychainClient::parameterError, std::nullopt},
         std::nullopt,
         critical({"Keychain read failed for com.dantrel.apikey.openai: -50"})},
        {"stored with blanks", {KeychainClient::success, " sk-abc \n"}, "sk-abc", {}},
        {"only blanks", {KeychainClient::success, " \t\n"}, std::nullopt, {}},
        {"not UTF-8",
         {KeychainClient::success, QByteArray("sk-\xff\xfe")},
         std::nullopt,
         critical({"Keychain read failed for com.dantrel.apikey.openai: 0"})},
        {"success without data",
         {KeychainClient::success, std::nullopt},
         std::nullopt,
         critical({"Keychain read failed for com.dantrel.apikey.openai: 0"})},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Replaces the script of the case before, as the service is the same. No legacy item
        // exists, so the fallback cannot supply a key.
        items_.scriptedReads.insert(openAI_, testCase.read);
        const dantrel::test::LogCapture log(logCategory);
        EXPECT_EQ(manager_.getAPIKey(CloudProvider::openAI), testCase.expected);
        EXPECT_EQ(log.messages(), testCase.log);
    }
}

TEST_F(APIKeyManagerTest, LegacyKeyIsCopiedForwardOnlyIntoAnEmptyService) {
    // The three steps below share this state, so their order matters: the copy is refused first,
    // then an unreadable current item is in the way, and at last the service is empty.
    items_.items.insert(legacyOpenAI_, "sk-legacy");

    // Copying fails: the key is still returned and the legacy item kept.
    items_.failingAdds.insert(openAI_, KeychainClient::notAvailable);
    {
        // The capture ends with this block, so messages from the later steps do not enter the
        // comparison.
        const dantrel::test::LogCapture log(logCategory);
        EXPECT_EQ(manager_.getAPIKey(CloudProvider::openAI), QStringLiteral("sk-legacy"));
        EXPECT_EQ(log.messages(),
                  critical({"Keychain copy-forward failed for com.dantrel.apikey.openai: -25291"}));
    }
    EXPECT_TRUE(items_.items.contains(legacyOpenAI_));

    // The current item exists but cannot be read: it is never overwritten.
    items_.failingAdds.clear();
    items_.items.insert(openAI_, "sk-newer");
    // The scripted status hides the stored "sk-newer" from reading while it stays in the map,
    // which separates "cannot be read" from "does not exist".
    items_.scriptedReads.insert(openAI_, {KeychainClient::notAvailable, std::nullopt});
    // The failed read still falls back to the legacy key, so the caller gets one, but an older key
    // must not replace the newer one that is merely out of reach.
    EXPECT_EQ(manager_.getAPIKey(CloudProvider::openAI), QStringLiteral("sk-legacy"));
    EXPECT_EQ(items_.items.value(openAI_), QByteArray("sk-newer"));

    // With the service empty, the next read moves the key.
    items_.scriptedReads.clear();
    items_.items.remove(openAI_);
    // Asking whether a key exists is a read as well and migrates it: afterwards the current item
    // is the only one left.
    EXPECT_TRUE(manager_.hasAPIKey(CloudProvider::openAI));
    EXPECT_EQ(items_.items, (QMap<QString, QByteArray>{{openAI_, "sk-legacy"}}));
}

// A refused write must cost the user nothing. Whatever could be read before, from the current or
// the legacy item, can still be read afterwards, so neither may be lost on the way to a write that
// fails.
TEST_F(APIKeyManagerTest, RefusedWriteKeepsTheKeyStoredBefore) {
    struct Case {
        const char* name;
        QMap<QString, QByteArray> before;
        std::optional<QString> readAfterwards;
    };
    const Case cases[] = {
        {"current key", {{"com.dantrel.apikey.openai", "sk-old"}}, "sk-old"},
        {"legacy key only", {{"com.velmora.apikey.openai", "sk-old"}}, "sk-old"},
        {"no key", {}, std::nullopt},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        items_.items = testCase.before;
        items_.failingAdds.insert(openAI_, KeychainClient::notAvailable);
        {
            const dantrel::test::LogCapture log(logCategory);
            EXPECT_FALSE(manager_.setAPIKey(QStringLiteral("sk-new"), CloudProvider::openAI));
            // Write failures name the provider, here OpenAI, whereas read, copy and delete
            // failures name the service.
            EXPECT_EQ(log.messages(), critical({"Keychain write failed for OpenAI: -25291"}));
        }
        items_.failingAdds.clear();
        items_.failingAdds.insert(openAI_, KeychainClient::notAvailable); // no copy-forward either
        // Reading a legacy key would normally copy it forward. With additions still refused, the
        // answer must come from the item that was there before the write.
        EXPECT_EQ(manager_.getAPIKey(CloudProvider::openAI), testCase.readAfterwards);
        items_.failingAdds.clear();
    }
}

// Tabs, carriage returns and line breaks around a pasted key are dropped before it is stored.
// Comparing the whole map shows both the replacement and the removal of the legacy item.
TEST_F(APIKeyManagerTest, NewKeyReplacesTheCurrentItemAndThenRemovesTheLegacyOne) {
    items_.items = {{openAI_, "sk-old"}, {legacyOpenAI_, "sk-older"}};
    EXPECT_TRUE(manager_.setAPIKey(QStringLiteral("\tsk-new \r\n"), CloudProvider::openAI));
    EXPECT_EQ(items_.items, (QMap<QString, QByteArray>{{openAI_, "sk-new"}}));
}

// The rows cover the outcomes of setting a key. A pasted key is trimmed, stored and clears the
// legacy item. A blank one is a request to delete, which removes both items and counts as success.
// A refused one returns false and leaves both items as they were.
TEST_F(APIKeyManagerTest, LanguageModelKeysAreStoredAsTranscriptionKeysAre) {
    const QString groq = QStringLiteral("com.dantrel.ai.apikey.groq (llm)");
    const QString legacyGroq = QStringLiteral("com.velmora.ai.apikey.groq (llm)");
    struct Case {
        const char* name;
        QMap<QString, QByteArray> before;
        QString key;
        bool refused;
        bool result;
        QMap<QString, QByteArray> after;
        LogLines log;
    };
    const Case cases[] = {
        {"pasted with a line break",
         {{groq, "gsk-old"}, {legacyGroq, "gsk-older"}},
         "gsk-new\n",
         false,
         true,
         {{groq, "gsk-new"}},
         {}},
        {"blank removes current and legacy",
         {{groq, "gsk-old"}, {legacyGroq, "gsk-older"}},
         " \t",
         false,
         true,
         {},
         {}},
        {"refused write keeps the key stored before",
         {{groq, "gsk-old"}, {legacyGroq, "gsk-older"}},
         "gsk-new",
         true,
         false,
         {{groq, "gsk-old"}, {legacyGroq, "gsk-older"}},
         critical({"Keychain write failed for Groq (LLM): -25291"})},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        items_.items = testCase.before;
        // The refusal set up by one case would otherwise carry over into the next.
        items_.failingAdds.clear();
        if (testCase.refused) {
            items_.failingAdds.insert(groq, KeychainClient::notAvailable);
        }
        const dantrel::test::LogCapture log(logCategory);
        EXPECT_EQ(manager_.setAIAPIKey(testCase.key, AIProvider::groq), testCase.result);
        EXPECT_EQ(items_.items, testCase.after);
        EXPECT_EQ(log.messages(), testCase.log);
    }
}

// Deletion treats the two items independently: the current one refuses, yet the legacy one is
// still removed.
TEST_F(APIKeyManagerTest, FailedDeletesAreLoggedAndIgnored) {
    items_.items = {{openAI_, "sk-old"}, {legacyOpenAI_, "sk-older"}};
    items_.failingDeletes.insert(openAI_, KeychainClient::notAvailable);
    const dantrel::test::LogCapture log(logCategory);
    manager_.deleteAPIKey(CloudProvider::openAI);
    EXPECT_EQ(items_.items, (QMap<QString, QByteArray>{{openAI_, "sk-old"}}));
    // Deleting what is not there is no failure.
    manager_.deleteAPIKey(CloudProvider::groq);
    // A single line for two deletions shows that the one for Groq, which had no items, logged
    // nothing.
    EXPECT_EQ(log.messages(),
              critical({"Keychain delete failed for com.dantrel.apikey.openai: -25291"}));
}

TEST_F(APIKeyManagerTest, KeyTheKeychainCannotHoldIsAParameterError) {
    const dantrel::test::LogCapture log(logCategory);
    // A lone surrogate has no UTF-8 form: nothing is written.
    EXPECT_FALSE(manager_.setAPIKey(QStringLiteral("sk-") + QChar(0xD800), CloudProvider::groq));
    EXPECT_TRUE(items_.items.isEmpty());
    // Status -50 is the parameter error also seen in the read table. The key is refused before an
    // altered form of it can be stored.
    EXPECT_EQ(log.messages(), critical({"Keychain write failed for Groq: -50"}));
}

// Walks the secret through several failing paths in turn, since those are where messages are
// written and where a key could slip into one.
TEST_F(APIKeyManagerTest, KeysNeverAppearInLogs) {
    const QString secret = QStringLiteral("sk-SECRET-4711");
    const dantrel::test::LogCapture log(logCategory);
    items_.items.insert(legacyOpenAI_, secret.toUtf8());
    items_.failingAdds.insert(openAI_, KeychainClient::notAvailable);
    items_.failingDeletes.insert(legacyOpenAI_, KeychainClient::notAvailable);
    // The legacy key is found, but copying it forward is refused.
    manager_.getAPIKey(CloudProvider::openAI);
    // Storing a new key is refused in the same way.
    manager_.setAPIKey(secret, CloudProvider::openAI);
    items_.failingAdds.clear();
    // This time the write is accepted, but removing the legacy item fails.
    manager_.setAPIKey(secret, CloudProvider::openAI);
    // The added byte makes the stored data invalid UTF-8, so the read fails while holding the
    // secret's bytes.
    items_.scriptedReads.insert(openAI_, {KeychainClient::success, secret.toUtf8() + "\xff"});
    manager_.getAPIKey(CloudProvider::openAI);

    // Without any messages the loop below would pass without checking anything.
    ASSERT_FALSE(log.messages().isEmpty());
    for (const auto& [type, message] : log.messages()) {
        // Searches for a fragment and not the whole key, so a message that shows part of the key
        // around it is caught as well.
        EXPECT_FALSE(message.contains(QStringLiteral("SECRET"))) << message.toStdString();
    }
}

// The engine comes wrapped: the outer object carries the provider and the circuit breaker, and the
// inner one is the provider's engine with key and model. The test takes it apart with
// dynamic_cast, asserting that each pointer is not null before using it.
TEST_F(APIKeyManagerTest, EngineGetsTheStoredKeyTheChosenModelAndTheBreaker) {
    // Stored with blanks around it, so the engine has to get its key through the manager's
    // trimming read and not as raw bytes.
    items_.items.insert(QStringLiteral("com.dantrel.apikey.deepgram"), " dg-key\n");
    const auto breaker = std::make_shared<CloudProviderCircuitBreaker>(5, 60.0, clock_);

    const std::unique_ptr<TranscriptionEngine> engine =
        manager_.makeEngine(CloudProvider::deepgram, QStringLiteral("nova-2"), breaker, transport_);
    const auto* wrapper = dynamic_cast<const CloudCircuitBreakerTranscriptionEngine*>(engine.get());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->provider(), CloudProvider::deepgram);
    // The very same object is expected, not an equal one, so that the caller and the engine see
    // one breaker state.
    EXPECT_EQ(wrapper->circuitBreaker(), breaker);
    const auto* deepgram = dynamic_cast<const DeepgramEngine*>(wrapper->wrapped().get());
    ASSERT_NE(deepgram, nullptr);
    EXPECT_EQ(deepgram->apiKey(), QStringLiteral("dg-key"));
    EXPECT_EQ(deepgram->model(), QStringLiteral("nova-2"));

    // Consent is read from the manager's preferences.
    CloudProviderConsent(preferences_)
        .acknowledge(CloudProvider::deepgram,
                     CloudProviderConsent::ContentType::transcriptionAudio);
    // Consent was given after the engine had been built and through a separate object, so the
    // engine must look it up in the shared preferences and not keep an early copy.
    EXPECT_TRUE(deepgram->consent().hasAcknowledged(
        QStringLiteral("Deepgram"), CloudProviderConsent::ContentType::transcriptionAudio));
}

// Building an engine never fails for want of a key; the failure comes when something is
// transcribed. Without a chosen model the engine falls back to its provider's default.
TEST_F(APIKeyManagerTest, EngineWithoutAStoredKeyIsBuiltAndReportsTheMissingKey) {
    const auto breaker = std::make_shared<CloudProviderCircuitBreaker>(1, 60.0, clock_);
    const std::unique_ptr<TranscriptionEngine> engine =
        manager_.makeEngine(CloudProvider::groq, std::nullopt, breaker, transport_);
    // Casting to a reference throws std::bad_cast if the type is wrong, which ends the test as a
    // failure, so no null check is needed.
    const auto& wrapper = dynamic_cast<const CloudCircuitBreakerTranscriptionEngine&>(*engine);
    const auto* groq = dynamic_cast<const GroqEngine*>(wrapper.wrapped().get());
    ASSERT_NE(groq, nullptr);
    EXPECT_EQ(groq->model(), QStringLiteral("whisper-large-v3-turbo"));
    EXPECT_EQ(groq->apiKey(), QString());

    try {
        // The recording does not exist either. Getting the missing key as the error shows that the
        // key is checked before the file is needed.
        dantrel::test::runTask(engine->transcribe("/nonexistent/recording.wav"));
        FAIL() << "transcribed without a key";
    } catch (const TranscriptionError& error) {
        EXPECT_EQ(error, TranscriptionError::missingAPIKey());
    }
    // A missing key says nothing about the provider.
    EXPECT_EQ(breaker->state(QStringLiteral("Groq")), CloudProviderCircuitBreaker::State::closed);

    const std::unique_ptr<TranscriptionEngine> openAI =
        manager_.makeEngine(CloudProvider::openAI, std::nullopt, breaker, transport_);
    EXPECT_NE(
        dynamic_cast<const OpenAIWhisperEngine*>(
            dynamic_cast<const CloudCircuitBreakerTranscriptionEngine&>(*openAI).wrapped().get()),
        nullptr);
}

// The same manager over the desktop's Secret Service (the test session's
// keyring). Every service name is moved under a prefix of this test's own, so
// a run never touches real keys and runs never see each other's items.
class APIKeyManagerKeyringTest : public testing::Test {
protected:
    // Declared before the manager because the manager's keychain is built from it.
    const QString prefix_ = QUuid::createUuid().toString(QUuid::Id128) + QLatin1Char('.');
    QTemporaryDir folder_;
    BootTimeClock clock_;
    QNetworkAccessManager network_;
    ProviderHTTPTransport transport_{network_, clock_};
    APIKeyManager manager_{
        test::prefixedLiveKeychain(prefix_),
        AppPreferences(std::make_shared<UserDefaultsStore>(folder_.filePath("defaults.json")))};

    // Reads the keyring directly, past the manager. Asking the manager would itself move a legacy
    // key and so change what the test wants to observe.
    std::optional<QByteArray> stored(const QString& service) const {
        return SecretServiceKeychain::read(prefix_ + service, {});
    }
    // Plants an item as an earlier run could have left it, without the trimming and the legacy
    // cleanup that setting a key through the manager brings.
    void store(const QString& service, const QByteArray& secret) const {
        SecretServiceKeychain::store(prefix_ + service, {}, secret);
    }

    // GoogleTest calls this even when an assertion ended the test early, so no items stay behind
    // in the keyring. It goes through the current and legacy names of all providers, which saves
    // the tests from tracking what they stored.
    void TearDown() override {
        for (const CloudProvider provider : allCloudProviders) {
            SecretServiceKeychain::remove(prefix_ + keychainKey(provider), {});
            SecretServiceKeychain::remove(prefix_ + legacyKeychainKey(provider), {});
        }
        for (const AIProvider provider : allAIProviders) {
            SecretServiceKeychain::remove(prefix_ + keychainKey(provider), {});
            SecretServiceKeychain::remove(prefix_ + legacyKeychainKey(provider), {});
        }
    }
};

TEST_F(APIKeyManagerKeyringTest, KeyIsStoredTrimmedReadBackAndDeleted) {
    EXPECT_FALSE(manager_.hasAPIKey(CloudProvider::openAI));
    ASSERT_TRUE(manager_.setAPIKey(QStringLiteral("  sk-live-123 \n"), CloudProvider::openAI));
    EXPECT_EQ(stored(QStringLiteral("com.dantrel.apikey.openai")), QByteArray("sk-live-123"));
    EXPECT_EQ(manager_.getAPIKey(CloudProvider::openAI), QStringLiteral("sk-live-123"));

    // Setting a key a second time replaces the item; the first value must not come back.
    ASSERT_TRUE(manager_.setAPIKey(QStringLiteral("sk-live-456"), CloudProvider::openAI));
    EXPECT_EQ(manager_.getAPIKey(CloudProvider::openAI), QStringLiteral("sk-live-456"));

    // A blank key deletes.
    EXPECT_TRUE(manager_.setAPIKey(QStringLiteral(" \n"), CloudProvider::openAI));
    EXPECT_FALSE(manager_.hasAPIKey(CloudProvider::openAI));
    EXPECT_EQ(stored(QStringLiteral("com.dantrel.apikey.openai")), std::nullopt);
}

// Each case uses a service of its own, so a key moved by one cannot satisfy another. Besides
// returning the key, the read must leave it under the current name and nothing under the legacy
// one.
TEST_F(APIKeyManagerKeyringTest, LegacyKeyMovesToItsCurrentServiceOnFirstRead) {
    struct Case {
        const char* name;
        QString current;
        QString legacy;
        std::function<bool()> read;
    };
    const Case cases[] = {
        {"getAPIKey", "com.dantrel.apikey.groq", "com.velmora.apikey.groq",
         [&] {
             return manager_.getAPIKey(CloudProvider::groq) == QStringLiteral("legacy-key");
         }},
        {"hasAPIKey", "com.dantrel.apikey.deepgram", "com.velmora.apikey.deepgram",
         [&] {
             return manager_.hasAPIKey(CloudProvider::deepgram);
         }},
        {"getAIAPIKey", "com.dantrel.ai.apikey.groq (llm)", "com.velmora.ai.apikey.groq (llm)",
         [&] {
             return manager_.getAIAPIKey(AIProvider::groq) == QStringLiteral("legacy-key");
         }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        store(testCase.legacy, "legacy-key");
        EXPECT_TRUE(testCase.read());
        EXPECT_EQ(stored(testCase.current), QByteArray("legacy-key"));
        EXPECT_EQ(stored(testCase.legacy), std::nullopt);
    }
}

TEST_F(APIKeyManagerKeyringTest, SettingAndDeletingClearTheLegacyItem) {
    store(QStringLiteral("com.velmora.apikey.openai"), "legacy-key");
    ASSERT_TRUE(manager_.setAPIKey(QStringLiteral("sk-new"), CloudProvider::openAI));
    EXPECT_EQ(stored(QStringLiteral("com.velmora.apikey.openai")), std::nullopt);

    // Planted again beside the current key, so the delete has two items to remove. If the legacy
    // one survived, the next read would bring the deleted key back.
    store(QStringLiteral("com.velmora.apikey.openai"), "legacy-key");
    manager_.deleteAPIKey(CloudProvider::openAI);
    EXPECT_EQ(stored(QStringLiteral("com.dantrel.apikey.openai")), std::nullopt);
    EXPECT_EQ(stored(QStringLiteral("com.velmora.apikey.openai")), std::nullopt);
}

// A key must come back exactly as typed apart from the blanks around it, whatever its length or
// script. The long one has 3 + 10,000 = 10,003 characters, and the accented one takes two to four
// bytes in UTF-8 for its characters outside ASCII.
TEST_F(APIKeyManagerKeyringTest, LanguageModelKeysOfAnyLengthAndScriptAreStoredTrimmed) {
    const QString longKey = QStringLiteral("sk-") + QString(10'000, QLatin1Char('x'));
    const QString accented = QStringLiteral("clé-ключ-鍵-🔑");
    struct Case {
        const char* name;
        AIProvider provider;
        QString typed;
        QString service;
        QString stored;
    };
    const Case cases[] = {
        {"trailing line break", AIProvider::openAI, "sk-abc\n", "com.dantrel.ai.apikey.openai",
         "sk-abc"},
        {"ten thousand characters", AIProvider::anthropic, longKey,
         "com.dantrel.ai.apikey.anthropic", longKey},
        {"not ASCII", AIProvider::xai, QStringLiteral(" ") + accented,
         "com.dantrel.ai.apikey.xai (grok)", accented},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ASSERT_TRUE(manager_.setAIAPIKey(testCase.typed, testCase.provider));
        // Compared as bytes, since the keyring holds the UTF-8 form and not a QString.
        EXPECT_EQ(stored(testCase.service), testCase.stored.toUtf8());
        EXPECT_EQ(manager_.getAIAPIKey(testCase.provider), testCase.stored);
        // An empty key deletes just as a blank one does, and succeeds.
        EXPECT_TRUE(manager_.setAIAPIKey(QString(), testCase.provider));
        EXPECT_EQ(stored(testCase.service), std::nullopt);
    }
}

TEST_F(APIKeyManagerKeyringTest, KeyIsNeverWrittenToTheProgramsFiles) {
    // Random for each run, so a match in a file can come from this run alone and not from
    // leftovers or chance.
    const QByteArray secret = "sk-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    ASSERT_TRUE(manager_.setAPIKey(QString::fromLatin1(secret), CloudProvider::openAI));
    ASSERT_TRUE(manager_.getAPIKey(CloudProvider::openAI).has_value());
    // The engine itself is not needed. Building it completes the round of storing, reading and
    // using the key before the files are searched.
    manager_.makeEngine(CloudProvider::openAI, std::nullopt,
                        std::make_shared<CloudProviderCircuitBreaker>(5, 60.0, clock_), transport_);

    // Every per-user folder the program writes to (data, config, cache,
    // temporary files) lives under the test environment's root.
    QDirIterator files(QString::fromStdString(dantrel::test::TestEnvironment::root().string()),
                       QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // Files that cannot be opened are passed over, so they neither fail the test nor count as
        // searched.
        if (file.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(file.readAll().contains(secret)) << file.fileName().toStdString();
        }
    }
}

} // namespace
} // namespace velmora

namespace velmora {
namespace {

// A keyring that stops answering, then answers again: each change is told,
// and the transcription keys may read otherwise, so whoever chose an engine
// by them chooses again.
TEST(APIKeyManagerAnswersTest, AKeyringThatStopsOrStartsAnsweringIsTold) {
    QTemporaryDir folder;
    const AppPreferences preferences{
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("defaults.json")))};
    const test::FakeKeychain keychain;
    KeychainClient client = keychain.client();
    // The test keeps one handle on this shared state and the client gets the other, so setState()
    // below plays the part of the keyring. It is attached before the manager is built, because the
    // manager receives its client at construction.
    const auto answers = std::make_shared<KeychainAnswers>();
    client.answers = answers;
    const APIKeyManager manager(client, preferences);
    int answerChanges = 0;
    int keyChanges = 0;
    QObject::connect(&manager, &APIKeyManager::keyringAnswersChanged,
                     [&answerChanges] { ++answerChanges; });
    QObject::connect(&manager, &APIKeyManager::transcriptionKeysChanged,
                     [&keyChanges] { ++keyChanges; });
    EXPECT_FALSE(manager.keyringNotAnswering());

    answers->setState(KeychainAnswers::State::notAnswering);
    EXPECT_TRUE(manager.keyringNotAnswering());
    EXPECT_EQ(answerChanges, 1);
    EXPECT_EQ(keyChanges, 1);

    // Reporting the same state again is no change and must not send a signal. The key counter is
    // checked at the end, where 2 shows that it did not move here either.
    answers->setState(KeychainAnswers::State::notAnswering);
    EXPECT_EQ(answerChanges, 1);
    answers->setState(KeychainAnswers::State::answering);
    EXPECT_FALSE(manager.keyringNotAnswering());
    EXPECT_EQ(answerChanges, 2);
    EXPECT_EQ(keyChanges, 2);

    // A keychain without answers always answers.
    const APIKeyManager plain(keychain.client(), preferences);
    EXPECT_FALSE(plain.keyringNotAnswering());
}

} // namespace
} // namespace velmora
