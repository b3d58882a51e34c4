/*
 * Checks the AI settings page from the outside: which provider sections it shows, how keys travel
 * between its fields and the keychain, how consents are stored, and how a connection test reports
 * its result. The tests act as a user would, by typing and clicking, or change the settings store
 * behind the page, and then compare page, store, keychain and loopback server. Keychain work and
 * requests finish later, so a test waits for them through the event loop before it looks, while
 * saved marks and fades move only when the manual clock is advanced. The last fixture repeats the
 * key handling over the session's real keyring.
 */
#include "AISettingsViewFixture.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/LogCapture.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/Settings/Providers/OllamaModelsView.h"
#include "Velmora/Views/Settings/Providers/ProviderTestIndicator.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "Velmora/Views/Settings/SettingsSegmentedRow.h"
#include "VelmoraCore/Platform/Desktop/SecretServiceKeychain.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLayout>
#include <QPushButton>
#include <QUuid>

#include <future>

namespace velmora::test {
namespace {

using ContentType = CloudProviderConsent::ContentType;

template <typename Widget>
Widget* child(const QWidget& parent, const QString& name) {
    // A missing child is reported by name as a failure, but the test goes on and gets null. Where
    // the result is used at once, that report is what tells which name was wrong.
    auto* found = parent.findChild<Widget*>(name);
    if (found == nullptr) {
        ADD_FAILURE() << "no child named " << name.toStdString();
    }
    return found;
}

// The object names of the direct section widgets of a surface, top to bottom.
QStringList sectionNames(const QWidget& surface) {
    QStringList names;
    const QLayout* const layout = surface.layout();
    for (int index = 0; index < layout->count(); ++index) {
        // Goes by the layout because its order is the order on screen. Items without a widget,
        // such as spacers, give null and are passed over.
        if (const QWidget* const widget = layout->itemAt(index)->widget()) {
            names.append(widget->objectName());
        }
    }
    return names;
}

AppPreferences::IntegerMap consents(const std::shared_ptr<UserDefaultsStore>& defaults) {
    // Reads through a new AppPreferences over the same store, so the result is what has been
    // stored and not what a toggle displays.
    return AppPreferences(defaults).cloudProviderConsentAcknowledgements();
}

TEST_F(AISettingsViewTest, TheStoredFocusChoosesTheSurface) {
    // In stored, no value means that the key is absent, which is not the same as an empty string.
    // In checkedSegment, no value means that no segment is checked.
    struct Case {
        const char* name;
        std::optional<QString> stored;
        ProviderSettingsSurface shown;
        std::optional<QString> checkedSegment;
    };
    // An absent key counts as enhancement and checks that segment. A value that names no surface
    // still shows enhancement but checks nothing. "Enhancement" is such a value, since the match
    // heeds case.
    const Case cases[] = {
        {"nothing stored", std::nullopt, ProviderSettingsSurface::enhancement, "enhancement"},
        {"cloud dictation", QStringLiteral("cloudDictation"),
         ProviderSettingsSurface::cloudDictation, "cloudDictation"},
        {"empty", QString(), ProviderSettingsSurface::enhancement, std::nullopt},
        {"unknown", QStringLiteral("Enhancement"), ProviderSettingsSurface::enhancement,
         std::nullopt},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The store is shared by all cases, so the key is removed first; otherwise the first case
        // would depend on what was stored before.
        harness_.defaults->removeObject(providerSettingsSurfaceKey);
        if (testCase.stored) {
            harness_.defaults->setString(providerSettingsSurfaceKey, *testCase.stored);
        }
        makePage();
        EXPECT_EQ(page_->shownSurface(), testCase.shown);
        const bool enhancement = testCase.shown == ProviderSettingsSurface::enhancement;
        // The page is never shown in this test, so isVisible would be false for both groups.
        // isHidden tells which of them was hidden explicitly.
        EXPECT_EQ(!child<QWidget>(*page_, "enhancementSections")->isHidden(), enhancement);
        EXPECT_EQ(!child<QWidget>(*page_, "cloudDictationSections")->isHidden(), !enhancement);
        EXPECT_EQ(child<SSection>(*page_, "providerSetupSection")->footerLabel()->text(),
                  subtitle(testCase.shown));
        EXPECT_EQ(child<SettingsSegmentedRow>(*page_, "focusRow")->checkedValue(),
                  testCase.checkedSegment);
        // A value naming no surface stays as it was.
        EXPECT_EQ(harness_.defaults->string(providerSettingsSurfaceKey), testCase.stored);
    }

    EXPECT_EQ(subtitle(ProviderSettingsSurface::enhancement),
              "Choose how Dantrel cleans up, formats, and rewrites text after transcription.");
    EXPECT_EQ(subtitle(ProviderSettingsSurface::cloudDictation),
              "Optional provider setup for manual cloud transcription. Dantrel only sends audio "
              "after you add a key and consent for that provider.");

    // Choosing a segment stores it at once and swaps the sections.
    child<SettingsSegmentedRow>(*page_, "focusRow")
        ->segment(QStringLiteral("cloudDictation"))
        ->click();
    // The page in use is that of the last case, where "Enhancement" was stored and no segment was
    // checked, so the click also replaces an unknown value with a known one.
    EXPECT_EQ(harness_.defaults->string(providerSettingsSurfaceKey), "cloudDictation");
    EXPECT_EQ(page_->shownSurface(), ProviderSettingsSurface::cloudDictation);
    EXPECT_TRUE(child<QWidget>(*page_, "enhancementSections")->isHidden());
}

TEST_F(AISettingsViewTest, EnhancementListsTheCloudProvidersThenTheLocalServer) {
    showPage();
    settle();
    EXPECT_EQ(sectionNames(*child<QWidget>(*page_, "enhancementSections")),
              QStringList({"defaultProviderSection", "automaticProfilesSection",
                           "aiProviderSection_OpenAI", "aiProviderSection_Anthropic",
                           "aiProviderSection_Gemini", "aiProviderSection_Groq (LLM)",
                           "aiProviderSection_xAI (Grok)", "aiProviderSection_DeepSeek",
                           "aiProviderSection_Mistral", "aiProviderSection_Cerebras",
                           "aiProviderSection_OpenRouter", "ollamaModelsView"}));
    // The local server needs no key and so has no key section; it appears as the models view at
    // the end of the list above, and as the last entry of the picker below.
    EXPECT_EQ(page_->aiSection(AIProvider::ollama), nullptr);

    auto* picker = child<QComboBox>(*page_, "defaultProviderPicker");
    QStringList entries;
    for (int index = 0; index < picker->count(); ++index) {
        entries.append(picker->itemText(index));
    }
    EXPECT_EQ(entries,
              QStringList({"OpenAI", "Anthropic", "Gemini", "Groq (LLM)", "xAI (Grok)", "DeepSeek",
                           "Mistral", "Cerebras", "OpenRouter", "Ollama (Local)"}));
    // Nothing has been stored yet, so these two checks give the defaults: OpenAI as the provider
    // and automatic profiles switched on.
    EXPECT_EQ(picker->currentText(), "OpenAI");
    EXPECT_TRUE(child<SToggle>(*page_, "automaticProfilesToggle")->isOn());
    EXPECT_EQ(child<SSection>(*page_, "defaultProviderSection")->footerLabel()->text(),
              "AI enhancement transforms raw transcriptions using your chosen provider. Modes "
              "with AI enabled use this provider. When you use a cloud AI provider, any selected "
              "text, active app details, or clipboard context enabled by a mode may be sent to "
              "that provider.");

    // Groq's full name contains a space and brackets, which makes it a good sample for the texts
    // built from a provider's name.
    const AIProviderKeySection& groq = *page_->aiSection(AIProvider::groq);
    EXPECT_EQ(groq.title(), "Groq (LLM)");
    EXPECT_EQ(groq.keyField().lineEdit().placeholderText(), "Enter Groq (LLM) API key");
    EXPECT_EQ(groq.keyField().lineEdit().accessibleName(), "Groq (LLM) API key");
    EXPECT_EQ(groq.testButton().accessibleName(), "Test Groq (LLM) connection");
    EXPECT_EQ(groq.consentToggle().checkBox().text(), "Allow Groq (LLM) cloud AI requests");
    EXPECT_EQ(groq.consentToggle().descriptionLabel().text(),
              "Transcript text, selected text, active app details, focused text nearby, and "
              "clipboard context may be sent from this computer to Groq (LLM) for cloud AI "
              "processing. Requests use your provider key, and Dantrel does not receive this "
              "content.");
    EXPECT_TRUE(dantrel::test::saveScreenshot(*page_, "ai-settings-enhancement"));

    // A stored name of no provider chooses none and is not rewritten; a
    // choice is stored at once; a change elsewhere shows.
    harness_.defaults->setString(AppPreferencesKeys::defaultAIProvider, "Claude");
    // An index of -1 is how a combo box says that nothing is selected. The page must not fall back
    // to the first provider, as that would misstate what is stored.
    EXPECT_EQ(picker->currentIndex(), -1);
    EXPECT_EQ(harness_.defaults->string(AppPreferencesKeys::defaultAIProvider), "Claude");
    picker->setCurrentIndex(picker->findText("Mistral"));
    // setCurrentIndex alone does not emit activated, which Qt keeps for choices by the user, so
    // the signal is sent by hand.
    Q_EMIT picker->activated(picker->currentIndex());
    EXPECT_EQ(harness_.defaults->string(AppPreferencesKeys::defaultAIProvider), "Mistral");
    harness_.defaults->setString(AppPreferencesKeys::defaultAIProvider, "Ollama (Local)");
    // The event loop does not run between the write and this check, so the picker has to follow
    // the store at once.
    EXPECT_EQ(picker->currentText(), "Ollama (Local)");
    harness_.defaults->setBoolean(AppPreferencesKeys::automaticAppProfiles, false);
    EXPECT_FALSE(child<SToggle>(*page_, "automaticProfilesToggle")->isOn());
}

TEST_F(AISettingsViewTest, CloudDictationListsItsThreeProviders) {
    // The surface is stored before the page is made, so the page opens on cloud dictation without
    // a click.
    harness_.defaults->setString(providerSettingsSurfaceKey, "cloudDictation");
    showPage();
    settle();
    EXPECT_EQ(sectionNames(*child<QWidget>(*page_, "cloudDictationSections")),
              QStringList({"cloudDictationIntroSection", "cloudDictationSection_OpenAI",
                           "cloudDictationSection_Deepgram", "cloudDictationSection_Groq"}));
    EXPECT_EQ(child<SSection>(*page_, "cloudDictationIntroSection")->footerLabel()->text(),
              "Cloud dictation is optional and off by default. Dantrel uses it only after you add "
              "a provider key and acknowledge that recording audio is sent from this computer to "
              "that provider.");
    struct Case {
        CloudProvider provider;
        QString title;
        QString model;
    };
    const Case cases[] = {
        {CloudProvider::openAI, "OpenAI Transcription", "Default model: whisper-1"},
        {CloudProvider::deepgram, "Deepgram Transcription", "Default model: nova-3"},
        {CloudProvider::groq, "Groq Transcription", "Default model: whisper-large-v3-turbo"},
    };
    for (const Case& testCase : cases) {
        const CloudDictationKeySection& section = *page_->cloudSection(testCase.provider);
        EXPECT_EQ(section.title(), testCase.title);
        EXPECT_EQ(child<VLLabel>(section, "defaultModelLabel")->text(), testCase.model);
        // No key has been stored or typed yet, so no section may claim to be ready.
        EXPECT_FALSE(section.showsReady());
    }
    const CloudDictationKeySection& deepgram = *page_->cloudSection(CloudProvider::deepgram);
    EXPECT_EQ(deepgram.keyField().lineEdit().placeholderText(),
              "Enter Deepgram transcription API key");
    EXPECT_EQ(deepgram.consentToggle().descriptionLabel().text(),
              "Recording audio may be sent from this computer to Deepgram for cloud "
              "transcription. Requests use your provider key, and Dantrel does not receive this "
              "content.");
    EXPECT_TRUE(dantrel::test::saveScreenshot(*page_, "ai-settings-cloud-dictation"));

    // "Ready" follows the text at once, blanks included.
    type(cloudField(CloudProvider::groq).lineEdit(), QStringLiteral(" "));
    EXPECT_TRUE(page_->cloudSection(CloudProvider::groq)->showsReady());
    ASSERT_TRUE(keychainIdle());
    // The blank is trimmed to nothing before it is stored, so the keychain stays empty. The field
    // itself is not empty, which is why its provider is ready and still becomes the one last
    // saved.
    EXPECT_TRUE(keychain_.state().items.isEmpty());
    EXPECT_EQ(page_->recentlySavedCloudProvider(), CloudProvider::groq);
}

TEST_F(AISettingsViewTest, ShownKeysLoadAndThoseOnTheShownSurfaceAreStoredAgain) {
    // The service names hold the provider's name in lower case, so "Groq (LLM)" becomes "groq
    // (llm)". Enhancement keys and transcription keys have different prefixes and never share an
    // item.
    keychain_.state().items = {{"com.dantrel.ai.apikey.groq (llm)", "gsk-stored"},
                               {"com.dantrel.apikey.deepgram", "dg-stored"}};
    showPage();
    EXPECT_EQ(aiField(AIProvider::groq).text(), "gsk-stored");
    EXPECT_EQ(page_->apiKeyText(AIProvider::groq), "gsk-stored");
    // Keys load for both surfaces, also for the one that is hidden.
    EXPECT_EQ(cloudField(CloudProvider::deepgram).text(), "dg-stored");
    EXPECT_TRUE(page_->cloudSection(CloudProvider::deepgram)->showsReady());
    EXPECT_EQ(aiField(AIProvider::openAI).text(), "");

    // The shown surface's loaded key counts as typed: written back, marked.
    QStringList adds;
    for (const auto& [kind, query] : keychain_.state().requests) {
        if (kind == QStringLiteral("add")) {
            adds.append(query.service);
        }
    }
    // Only Groq's enhancement key is written back. Deepgram's key was loaded too, but its surface
    // is hidden, so it causes no write and no mark.
    EXPECT_EQ(adds, QStringList({"com.dantrel.ai.apikey.groq (llm)"}));
    EXPECT_EQ(page_->recentlySavedProvider(), AIProvider::groq);
    EXPECT_EQ(page_->recentlySavedCloudProvider(), std::nullopt);

    // Showing again loads again; unchanged fields are not written.
    page_->hide();
    // Forgets the requests of the first showing, so that the loop below judges only those of the
    // second.
    keychain_.state().requests.clear();
    page_->show();
    ASSERT_TRUE(keychainIdle());
    for (const auto& [kind, query] : keychain_.state().requests) {
        EXPECT_EQ(kind, QStringLiteral("read")) << query.service.toStdString();
    }
}

TEST_F(AISettingsViewTest, TypingStoresEachChangeTrimmedAndTheMarkFollowsTheLastField) {
    // The test replaces the content of the clipboard and relies on keyboard focus, so its body
    // runs only where this helper confirms a private display.
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }

    using namespace std::chrono_literals;
    showPage();
    const QString openAI = QStringLiteral("com.dantrel.ai.apikey.openai");
    QLineEdit& openAIField = aiField(AIProvider::openAI).lineEdit();

    type(openAIField, QStringLiteral("sk-1 "));
    ASSERT_TRUE(keychainIdle());
    // The field keeps the trailing blank as typed. Trimming applies only to what is stored, so the
    // text does not change under the user's cursor.
    EXPECT_EQ(openAIField.text(), "sk-1 ");
    EXPECT_EQ(keychain_.state().items.value(openAI), "sk-1");
    int openAIAdds = 0;
    for (const auto& [kind, query] : keychain_.state().requests) {
        // The condition is evaluated before the addition: 1 is added for an "add" request under
        // OpenAI's service and 0 for anything else.
        openAIAdds += kind == QStringLiteral("add") && query.service == openAI ? 1 : 0;
    }
    // Five characters make five writes: "s", "sk", "sk-", "sk-1", and "sk-1" once more for the
    // trailing blank. Writes are neither gathered up nor skipped when the trimmed key is
    // unchanged.
    EXPECT_EQ(openAIAdds, 5);
    EXPECT_EQ(page_->recentlySavedProvider(), AIProvider::openAI);
    EXPECT_TRUE(aiField(AIProvider::openAI).savedMarkShown());
    settle();
    EXPECT_TRUE(dantrel::test::saveScreenshot(*page_->aiSection(AIProvider::openAI),
                                              "ai-settings-saved-mark"));

    // Another field within 2 s takes the mark over.
    uiClock_.advance(1s);
    // The settle call above moved the clock by 0.9 s, so 1.9 s have passed since OpenAI's last
    // save and its mark is still up when this key is typed.
    type(aiField(AIProvider::mistral).lineEdit(), QStringLiteral("m"));
    ASSERT_TRUE(keychainIdle());
    EXPECT_EQ(page_->recentlySavedProvider(), AIProvider::mistral);
    EXPECT_FALSE(aiField(AIProvider::openAI).savedMarkShown());
    EXPECT_TRUE(aiField(AIProvider::mistral).savedMarkShown());
    // OpenAI's timers leave Mistral's mark alone; Mistral's own clears it.
    uiClock_.advance(1500ms);
    // By now 3.4 s have passed since OpenAI's save but only 1.5 s since Mistral's. A timer that
    // cleared the mark without checking whose it is would have removed Mistral's too early.
    EXPECT_EQ(page_->recentlySavedProvider(), AIProvider::mistral);
    // 1.5 s and 0.6 s make 2.1 s, just past the two seconds that Mistral's mark lasts.
    uiClock_.advance(600ms);
    EXPECT_EQ(page_->recentlySavedProvider(), std::nullopt);
    EXPECT_FALSE(aiField(AIProvider::mistral).savedMarkShown());

    // Clearing removes the key and sets no mark.
    clear(openAIField);
    ASSERT_TRUE(keychainIdle());
    // An emptied field deletes the item; it does not leave an empty key behind.
    EXPECT_FALSE(keychain_.state().items.contains(openAI));
    EXPECT_EQ(page_->recentlySavedProvider(), std::nullopt);

    // A key pasted with a trailing line break is stored without it.
    QGuiApplication::clipboard()->setText(QStringLiteral("sk-pasted-key\n"));
    openAIField.setFocus();
    // The paste goes through the keyboard shortcut, so it takes the same way as a user's paste and
    // not a direct setText. The field was emptied above, so the key is the pasted text alone.
    pressKey(openAIField, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(keychainIdle());
    EXPECT_EQ(keychain_.state().items.value(openAI), "sk-pasted-key");

    // Typed text survives a trip to the other surface and back.
    harness_.defaults->setString(providerSettingsSurfaceKey, "cloudDictation");
    harness_.defaults->setString(providerSettingsSurfaceKey, "enhancement");
    // The sections of both surfaces exist all the time and only one group is shown, so switching
    // must neither rebuild the fields nor load over them.
    EXPECT_EQ(aiField(AIProvider::mistral).text(), "m");
}

TEST_F(AISettingsViewTest, ARefusedKeyKeepsTheKeyStoredBeforeAndSaysSo) {
    // OpenAI has two separate items, one for enhancement and one for transcription. The test
    // follows both, to show that a refusal in one place leaves the other's key alone as well.
    const QString openAI = QStringLiteral("com.dantrel.ai.apikey.openai");
    const QString cloudOpenAI = QStringLiteral("com.dantrel.apikey.openai");
    keychain_.state().items = {{openAI, "sk-old"}, {cloudOpenAI, "sk-cloud-old"}};
    // Only adding fails for these two services; reading still works, so the old keys load into the
    // fields as usual.
    keychain_.state().failingAdds = {{openAI, KeychainClient::notAvailable},
                                     {cloudOpenAI, KeychainClient::notAvailable}};
    makePage();
    // The capture starts before the page is shown, because showing it already causes the first
    // refused write.
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.APIKeyManager"));
    page_->show();
    ASSERT_TRUE(keychainIdle());
    // The loaded key could not be written back: still the old one, and said.
    EXPECT_TRUE(aiField(AIProvider::openAI).refused());

    // Typed over: every write is refused and the old key stays.
    aiField(AIProvider::openAI).lineEdit().selectAll();
    // The first character replaces the selected text in a single change, so the field is never
    // empty in between. An emptied field would ask for the stored key to be deleted, which is not
    // what this test is about.
    type(aiField(AIProvider::openAI).lineEdit(), QStringLiteral("sk-NEWSECRET"));
    ASSERT_TRUE(keychainIdle());
    EXPECT_EQ(keychain_.state().items.value(openAI), "sk-old");
    EXPECT_TRUE(aiField(AIProvider::openAI).refused());
    // The mark stands for a key that was stored, so a refused write must not set it.
    EXPECT_FALSE(aiField(AIProvider::openAI).savedMarkShown());
    EXPECT_EQ(child<QLabel>(*page_->aiSection(AIProvider::openAI), "refusedKeyText")->text(),
              "Dantrel couldn't store this key in the keyring.");
    settle();
    EXPECT_TRUE(dantrel::test::saveScreenshot(*page_->aiSection(AIProvider::openAI),
                                              "ai-settings-refused-key"));

    // Transcription keys alike.
    harness_.defaults->setString(providerSettingsSurfaceKey, "cloudDictation");
    // The surface is switched through the store first, so that the transcription field is typed
    // into while it is on screen.
    type(cloudField(CloudProvider::openAI).lineEdit(), QStringLiteral("x"));
    ASSERT_TRUE(keychainIdle());
    EXPECT_EQ(keychain_.state().items.value(cloudOpenAI), "sk-cloud-old");
    EXPECT_TRUE(cloudField(CloudProvider::openAI).refused());
    EXPECT_EQ(page_->recentlySavedCloudProvider(), std::nullopt);

    // The provider and the status are logged, never the key.
    bool named = false;
    for (const auto& [type, message] : log.messages()) {
        // -25291 is the number logged for the notAvailable status that the fake returns. One such
        // line is enough, but the check for the key applies to every captured message.
        named = named || message == QStringLiteral("Keychain write failed for OpenAI: -25291");
        EXPECT_FALSE(message.contains(QStringLiteral("SECRET"))) << message.toStdString();
    }
    EXPECT_TRUE(named);

    // Once the keyring takes a key again the warning goes.
    keychain_.state().failingAdds.clear();
    type(aiField(AIProvider::openAI).lineEdit(), QStringLiteral("2"));
    ASSERT_TRUE(keychainIdle());
    // The field kept the refused text, so one more character stores the whole key and not just the
    // "2". This also holds while the enhancement surface is hidden, as it is since the switch
    // above.
    EXPECT_EQ(keychain_.state().items.value(openAI), "sk-NEWSECRET2");
    EXPECT_FALSE(aiField(AIProvider::openAI).refused());
}

TEST_F(AISettingsViewTest, AKeyringThatHangsOrFailsLeavesTheWindowWorking) {
    // Every call waits until the test lets it go, then fails.
    auto release = std::make_shared<std::promise<void>>();
    // A shared future can be waited on by any number of calls. Each function below holds its own
    // copy, and setting the promise once lets them all go.
    const std::shared_future<void> released = release->get_future().share();
    KeychainClient stuck;
    stuck.copyMatching = [released](const KeychainClient::Query&, std::optional<QByteArray>&) {
        // The output argument is left untouched, so a failed read brings no bytes along with its
        // status.
        released.wait();
        return KeychainClient::notAvailable;
    };
    stuck.add = [released](const KeychainClient::Query&, const QByteArray&) {
        released.wait();
        return KeychainClient::notAvailable;
    };
    stuck.deleteItem = [released](const KeychainClient::Query&) {
        released.wait();
        return KeychainClient::notAvailable;
    };
    // The keychain is replaced before the page is made, because makePage hands the page the
    // manager that exists at that moment.
    useKeychain(stuck);
    makePage();
    page_->show();
    // The window answers while the keyring does not.
    type(aiField(AIProvider::gemini).lineEdit(), QStringLiteral("g-1"));
    // Reaching this line is part of the test. The calls are released further down on this same
    // thread, so a page that waited for the keyring here would never return from show.
    EXPECT_EQ(aiField(AIProvider::gemini).text(), "g-1");
    // Proves that the calls were still held while the typing went through; with no work pending
    // the check above would say little.
    EXPECT_GT(page_->pendingKeychainWork(), 0);
    release->set_value();
    ASSERT_TRUE(keychainIdle());
    // The load found nothing and left the typed field alone; the writes failed.
    EXPECT_EQ(aiField(AIProvider::gemini).text(), "g-1");
    EXPECT_EQ(aiField(AIProvider::openAI).text(), "");
    // Refusal is reported once the held writes have come back with their failure, and the typed
    // text stays for another try.
    EXPECT_TRUE(aiField(AIProvider::gemini).refused());
}

// A keyring known not to answer: every field says so, and what its failed
// reads give is not taken for the stored keys (an emptied field would be
// stored, deleting the key). Once it answers again, the notice goes and the
// keys load.
TEST_F(AISettingsViewTest, AKeyringThatDoesNotAnswerIsSaidInEveryFieldAndEmptiesNone) {
    keychain_.state().items = {{"com.dantrel.ai.apikey.groq (llm)", "gsk-stored"}};
    // The client is copied and given an answers object that the test keeps a pointer to, so the
    // test can change the state later while the page is using the client.
    KeychainClient client = keychain_.client();
    const auto answers = std::make_shared<KeychainAnswers>();
    answers->setState(KeychainAnswers::State::answering);
    client.answers = answers;
    useKeychain(client);
    showPage();
    ASSERT_EQ(aiField(AIProvider::groq).text(), "gsk-stored");
    EXPECT_FALSE(aiField(AIProvider::groq).keyringNotAnswering());

    answers->setState(KeychainAnswers::State::notAnswering);
    // One field with a stored key and one without: the notice depends on the keyring and not on
    // what a field holds. The check after the loop covers the hidden surface.
    for (const AIProvider provider : {AIProvider::groq, AIProvider::openAI}) {
        EXPECT_TRUE(aiField(provider).keyringNotAnswering()) << toRawValue(provider).toStdString();
    }
    EXPECT_TRUE(cloudField(CloudProvider::deepgram).keyringNotAnswering());
    const auto* notice = child<VLLabel>(aiField(AIProvider::groq), "keyringNotAnsweringText");
    // The helper returns null for a missing child, so the test has to stop here before it reads
    // the notice's text.
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(
        notice->text(),
        QStringLiteral("The keyring does not answer, so Dantrel can't read or store this key."));
    settle();
    EXPECT_TRUE(dantrel::test::saveScreenshot(*page_->aiSection(AIProvider::groq),
                                              "ai-settings-keyring-not-answering"));

    // Shown again meanwhile: the reads fail, the fields keep their keys.
    keychain_.state().scriptedReads.insert(QStringLiteral("com.dantrel.ai.apikey.groq (llm)"),
                                           {KeychainClient::notAvailable});
    page_->hide();
    // Requests from the first showing include an add, so they are cleared before the page is shown
    // again.
    keychain_.state().requests.clear();
    page_->show();
    ASSERT_TRUE(keychainIdle());
    EXPECT_EQ(aiField(AIProvider::groq).text(), "gsk-stored");
    for (const auto& [kind, query] : keychain_.state().requests) {
        // Had the failed read emptied the field, that change would appear here as a request other
        // than a read.
        EXPECT_EQ(kind, QStringLiteral("read")) << query.service.toStdString();
    }

    // The reads are repaired and the new key is put in place before the state changes, since going
    // back to answering is what makes the page load again.
    keychain_.state().scriptedReads.clear();
    keychain_.state().items.insert(QStringLiteral("com.dantrel.ai.apikey.openai"),
                                   "sk-stored-meanwhile");
    answers->setState(KeychainAnswers::State::answering);
    EXPECT_FALSE(aiField(AIProvider::groq).keyringNotAnswering());
    // The notice goes as soon as the state changes, but the keys arrive later through the event
    // loop. The page was not shown again in between, so this load comes from the state change
    // alone.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return aiField(AIProvider::openAI).text() == "sk-stored-meanwhile"; }, patience));
    EXPECT_EQ(aiField(AIProvider::groq).text(), "gsk-stored");
}

TEST_F(AISettingsViewTest, ConsentsAreKeptPerProviderAndContentTypeAndFollowChanges) {
    showPage();
    SToggle& openAIText = page_->aiSection(AIProvider::openAI)->consentToggle();
    SToggle& openAIAudio = page_->cloudSection(CloudProvider::openAI)->consentToggle();
    EXPECT_FALSE(openAIText.isOn());
    openAIText.checkBox().click();
    // Each consent is stored under the provider's name and the content type, joined by "::". The
    // value is the version that was acknowledged, here 1.
    EXPECT_EQ(consents(harness_.defaults), (AppPreferences::IntegerMap{{"OpenAI::ai_text", 1}}));
    // Consent to send text to OpenAI says nothing about audio, so the transcription toggle of the
    // same provider stays off.
    EXPECT_FALSE(openAIAudio.isOn());
    openAIAudio.checkBox().click();
    EXPECT_EQ(
        consents(harness_.defaults),
        (AppPreferences::IntegerMap{{"OpenAI::ai_text", 1}, {"OpenAI::transcription_audio", 1}}));
    openAIText.checkBox().click();
    // Switching off removes the entry and does not store a 0. The other content type's entry is
    // untouched.
    EXPECT_EQ(consents(harness_.defaults),
              (AppPreferences::IntegerMap{{"OpenAI::transcription_audio", 1}}));

    // Granted elsewhere, at a later version: the toggle follows.
    const CloudProviderConsent store{AppPreferences(harness_.defaults)};
    // Version 2 is later than the 1 that the toggles store, and still counts as granted. The write
    // goes past the page, so the toggle can learn of it only from the store.
    store.acknowledge(QStringLiteral("Groq (LLM)"), ContentType::aiText, 2);
    EXPECT_TRUE(page_->aiSection(AIProvider::groq)->consentToggle().isOn());
    // The text consent is stored for "Groq (LLM)", and the transcription section for Groq does not
    // take it as its own.
    EXPECT_FALSE(page_->cloudSection(CloudProvider::groq)->consentToggle().isOn());
    store.revoke(AIProvider::groq, ContentType::aiText);
    EXPECT_FALSE(page_->aiSection(AIProvider::groq)->consentToggle().isOn());
}

TEST_F(AISettingsViewTest, AConnectionTestShowsItsResultAndRunsAloneWithTheFieldsKey) {
    using namespace std::chrono_literals;
    LoopbackProviderServer::Answer held = LoopbackProviderServer::json("{}");
    // The gate holds the answer back until the test opens it by this name, so the state during the
    // test can be checked for as long as needed.
    held.headGate = "openai";
    harness_.server.script("POST", "/v1/chat/completions", {held});
    harness_.server.script("POST", "/v1/messages", {LoopbackProviderServer::json("{}", 401)});
    showPage();
    type(aiField(AIProvider::openAI).lineEdit(), QStringLiteral("sk-typed"));

    AIProviderKeySection& openAI = *page_->aiSection(AIProvider::openAI);
    AIProviderKeySection& anthropic = *page_->aiSection(AIProvider::anthropic);
    openAI.testButton().click();
    EXPECT_EQ(page_->testingProvider(), AIProvider::openAI);
    EXPECT_TRUE(openAI.showsSpinner());
    // The spinner belongs to the provider under test, but all the test buttons checked here are
    // disabled, because only one test may run at a time.
    EXPECT_FALSE(anthropic.showsSpinner());
    EXPECT_FALSE(openAI.testButton().isEnabled());
    EXPECT_FALSE(anthropic.testButton().isEnabled());
    // A second test waits for the first.
    page_->testConnection(AIProvider::anthropic);
    // Calling the page directly gets round the disabled button, so the page itself must also turn
    // down a second test while one is running.
    EXPECT_EQ(page_->testingProvider(), AIProvider::openAI);

    // The request has to arrive before the clock moves, or the 412 ms would not fall between
    // request and answer. The count waited for is 2 because requests other than the POST are
    // counted too, such as the one for the local server's model list.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return harness_.server.requestCount() >= 2; }, patience));
    // This is the transport's clock and not the page's. It moves while the answer is held, so the
    // measured time is exactly the 412 ms shown below.
    harness_.clock.advance(412ms);
    harness_.server.openGate("openai");
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return !page_->testingProvider().has_value(); }, patience));
    EXPECT_EQ(openAI.indicator().successText(), "Connected (412ms)");
    EXPECT_TRUE(openAI.indicator().showsSuccess());
    EXPECT_TRUE(anthropic.testButton().isEnabled());
    const auto sent = harness_.server.requests();
    // Looks for the first POST because the server has also seen requests of other kinds. Anthropic
    // has not been tested yet, so this POST is OpenAI's.
    const auto chat = std::find_if(sent.begin(), sent.end(),
                                   [](const auto& request) { return request.method == "POST"; });
    ASSERT_NE(chat, sent.end());
    // The header carries the key as typed into the field, which is what the user wants tried.
    EXPECT_EQ(chat->header("Authorization"), "Bearer sk-typed");
    settle();
    EXPECT_TRUE(dantrel::test::saveScreenshot(openAI, "ai-settings-test-success"));

    // Anthropic has no key in its field and is refused.
    anthropic.testButton().click();
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return !page_->testingProvider().has_value(); }, patience));
    EXPECT_TRUE(anthropic.indicator().showsFailure());
    // The 401 comes from the answer scripted at the start. The message names the provider and the
    // status and says what to check.
    EXPECT_EQ(anthropic.indicator().failureText(),
              "AI enhancement failed: Anthropic returned HTTP 401. Check credentials, quota, "
              "provider status, or the selected model.");
    EXPECT_EQ(anthropic.indicator().retryButton().toolTip(), "Retry Anthropic connection test");
    // (Its empty "x-api-key" line is checked byte for byte with the core's tests.)
    EXPECT_EQ(harness_.server.requests().back().path, "/v1/messages");
    // Results are kept per provider, so Anthropic's failure does not replace OpenAI's earlier
    // success.
    EXPECT_TRUE(openAI.indicator().showsSuccess());
    settle();
    EXPECT_TRUE(dantrel::test::saveScreenshot(anthropic, "ai-settings-test-failure"));

    // Retry takes the old result away before the answer comes.
    LoopbackProviderServer::Answer heldAgain = LoopbackProviderServer::json("{}");
    // The second answer is held as well. Without the gate the new result could arrive before the
    // test has seen that the old one is gone.
    heldAgain.headGate = "retry";
    harness_.server.script("POST", "/v1/messages", {heldAgain});
    anthropic.indicator().retryButton().click();
    // No status at all while the retry runs, so neither the failure nor a success is shown before
    // the server has answered.
    EXPECT_EQ(page_->testStatus(AIProvider::anthropic), std::nullopt);
    EXPECT_FALSE(anthropic.indicator().showsFailure());
    harness_.server.openGate("retry");
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return !page_->testingProvider().has_value(); }, patience));
    EXPECT_TRUE(anthropic.indicator().showsSuccess());
}

// The page over the test session's keyring, under service names of its own.
class AISettingsViewKeyringTest : public AISettingsViewTest {
protected:
    // The base class has already set up the in-memory keychain by now; this replaces it before a
    // page exists. The prefix is a member, so it is ready when the body runs.
    AISettingsViewKeyringTest() { useKeychain(prefixedLiveKeychain(prefix_)); }
    ~AISettingsViewKeyringTest() override {
        // The page goes first so that it cannot write a key again after its item has been removed.
        // Then the item of each provider is removed under this run's prefix, which leaves nothing
        // of the test in the session's keyring.
        page_.reset();
        for (const AIProvider provider : allAIProviders) {
            SecretServiceKeychain::remove(prefix_ + keychainKey(provider), {});
        }
        for (const CloudProvider provider : allCloudProviders) {
            SecretServiceKeychain::remove(prefix_ + keychainKey(provider), {});
        }
    }

    // A random identifier and a dot come before each service name, so the test never meets keys
    // the user has stored, nor those of another run.
    const QString prefix_ = QUuid::createUuid().toString(QUuid::Id128) + QLatin1Char('.');
};

TEST_F(AISettingsViewKeyringTest, KeysGoToTheKeyringAndNowhereElse) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }

    // The fixed part "SECRET" is easy to search for in logs and accessible text, and the random
    // part keeps a value left by an earlier run from passing as this one.
    const QString secret =
        QStringLiteral("gsk-SECRET-") + QUuid::createUuid().toString(QUuid::Id128);
    const dantrel::test::LogCapture log{QString()};
    showPage();
    QLineEdit& field = aiField(AIProvider::groq).lineEdit();
    // The trailing blank must be gone from the stored key, which is compared with the bare secret
    // below.
    type(field, secret + QStringLiteral(" "));
    harness_.defaults->setString(providerSettingsSurfaceKey, "cloudDictation");
    type(cloudField(CloudProvider::groq).lineEdit(), secret);
    ASSERT_TRUE(keychainIdle());

    // Reads the keyring directly and not through the page's key manager, so it shows what was
    // really stored there.
    EXPECT_EQ(SecretServiceKeychain::read(prefix_ + "com.dantrel.ai.apikey.groq (llm)", {}),
              secret.toUtf8());
    EXPECT_EQ(SecretServiceKeychain::read(prefix_ + "com.dantrel.apikey.groq", {}),
              secret.toUtf8());
    // Searches the raw bytes of the file, so the key would be found under whatever setting it had
    // been written.
    EXPECT_FALSE(settingsFile().contains(secret.toUtf8()));
    for (const auto& [type, message] : log.messages()) {
        EXPECT_FALSE(message.contains(QStringLiteral("SECRET"))) << message.toStdString();
    }

    // Masked, read out masked, never copied out.
    EXPECT_EQ(field.echoMode(), QLineEdit::Password);
    EXPECT_FALSE(field.dragEnabled());
    QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(&field);
    ASSERT_NE(accessible, nullptr);
    // Assistive technology reads the field through this interface, so hiding the characters on
    // screen would not be enough.
    EXPECT_FALSE(accessible->text(QAccessible::Value).contains(QStringLiteral("SECRET")));
    // A known text goes on the clipboard first, so that any copy out of the field would be seen to
    // replace it. Both the shortcut and a direct call to copy are tried.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    field.selectAll();
    pressKey(field, Qt::Key_C, Qt::ControlModifier);
    field.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

    // A new page loads the stored keys.
    page_.reset();
    // The old page is gone, and with it the widget that field refers to, so the checks below fetch
    // the fields anew. The new fields start without text and can get the key only by loading it.
    showPage();
    EXPECT_EQ(aiField(AIProvider::groq).text(), secret);
    EXPECT_EQ(cloudField(CloudProvider::groq).text(), secret);
}

} // namespace
} // namespace velmora::test
