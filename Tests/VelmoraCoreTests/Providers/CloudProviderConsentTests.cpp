/*
 * Covers consent to send content to cloud providers, stored as a map from "provider::content type"
 * to an acknowledged version number. Acknowledging writes an entry, revoking removes it, and the
 * checks compare the stored version with a required one. Requiring consent throws an error that
 * names the provider and the data categories, and the tests turn this into an optional value to
 * compare. The fixture shares one store between the raw defaults, the preferences and the consent
 * object, so a test can write at one level and observe at another.
 */
#include "VelmoraCore/Providers/AIProvider.h"
#include "VelmoraCore/Providers/CloudProvider.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace velmora {
namespace {

using ContentType = CloudProviderConsent::ContentType;
using Keys = AppPreferences::Keys;

class CloudProviderConsentTest : public testing::Test {
protected:
    // Comes first because the members below build on one another in this order: folder, store,
    // preferences, consent.
    QTemporaryDir folder_;
    std::shared_ptr<UserDefaultsStore> store_ =
        std::make_shared<UserDefaultsStore>(folder_.filePath(QStringLiteral("defaults.json")));
    AppPreferences preferences_{store_};
    CloudProviderConsent consent_{preferences_};

    // What a caller catches from requireAcknowledgement, or nothing.
    template <typename Require>
    std::optional<CloudProviderConsentError> failureOf(Require require) {
        // Only the consent error is caught. Another exception type would escape and fail the test,
        // so it can't be mistaken for granted consent.
        try {
            require();
        } catch (const CloudProviderConsentError& error) {
            return error;
        }
        return std::nullopt;
    }
};

TEST_F(CloudProviderConsentTest, FreshStoreHasNoAcknowledgements) {
    // A missing entry behaves like version 0: it fails a required version of 1 and meets a
    // required version of 0.
    EXPECT_FALSE(consent_.hasAcknowledged(QStringLiteral("OpenAI"), ContentType::aiText, 1));
    // Version 0 needs no entry at all.
    EXPECT_TRUE(consent_.hasAcknowledged(QStringLiteral("OpenAI"), ContentType::aiText, 0));
    EXPECT_EQ(failureOf([&] {
                  consent_.requireAcknowledgement(CloudProvider::openAI,
                                                  ContentType::transcriptionAudio, {}, 0);
              }),
              std::nullopt);
}

TEST_F(CloudProviderConsentTest, AcknowledgeAndRevokeKeepOneEntryPerProviderAndContentType) {
    consent_.acknowledge(CloudProvider::deepgram, ContentType::transcriptionAudio);
    // The key joins the provider's raw value and the content type's raw value with "::", and the
    // version stored by default is 1.
    EXPECT_EQ(preferences_.cloudProviderConsentAcknowledgements(),
              AppPreferences::IntegerMap({{"Deepgram::transcription_audio", 1}}));
    EXPECT_TRUE(
        consent_.hasAcknowledged(QStringLiteral("Deepgram"), ContentType::transcriptionAudio, 1));
    // Per content type: audio consent says nothing about text.
    EXPECT_FALSE(consent_.hasAcknowledged(QStringLiteral("Deepgram"), ContentType::aiText, 1));

    consent_.revoke(CloudProvider::deepgram, ContentType::transcriptionAudio);
    EXPECT_TRUE(preferences_.cloudProviderConsentAcknowledgements().isEmpty());
    // Removing the last entry removes the stored object itself; no empty map is left behind.
    EXPECT_FALSE(store_->object(Keys::cloudProviderConsentAcknowledgements).isValid());
}

TEST_F(CloudProviderConsentTest,
       LanguageModelProvidersUseTheirRawValueAndTheLocalServerIsNeverGated) {
    consent_.acknowledge(AIProvider::groq, ContentType::aiText);
    // Acknowledging the local server writes nothing, as the map compared below has no entry for
    // it.
    consent_.acknowledge(AIProvider::ollama, ContentType::aiText);
    consent_.acknowledge(CloudProviderConsent::dantrelCloudProviderID,
                         ContentType::transcriptionAudio);
    EXPECT_EQ(preferences_.cloudProviderConsentAcknowledgements(),
              AppPreferences::IntegerMap(
                  {{"Groq (LLM)::ai_text", 1}, {"DantrelCloud::transcription_audio", 1}}));

    // The version written by default satisfies the version required by default.
    EXPECT_EQ(
        failureOf([&] { consent_.requireAcknowledgement(AIProvider::groq, ContentType::aiText); }),
        std::nullopt);
    // Passes although no entry exists, since the local server is exempt from the check.
    EXPECT_EQ(failureOf([&] {
                  consent_.requireAcknowledgement(AIProvider::ollama, ContentType::aiText);
              }),
              std::nullopt);
    // The speech-to-text provider named Groq is a different identifier.
    EXPECT_EQ(failureOf([&] {
                  consent_.requireAcknowledgement(CloudProvider::groq, ContentType::aiText);
              }),
              CloudProviderConsentError("Groq", ContentType::aiText, {"transcript text"}));

    // Revoking goes by identifier, the local server's included.
    preferences_.setCloudProviderConsentAcknowledgements({{"Ollama (Local)::ai_text", 1}});
    // An entry for the local server can't come from acknowledge, so it was put into the map
    // directly. Revoke still has to clear it.
    consent_.revoke(AIProvider::ollama, ContentType::aiText);
    EXPECT_TRUE(preferences_.cloudProviderConsentAcknowledgements().isEmpty());
}

TEST_F(CloudProviderConsentTest, RequireFailsBelowTheRequiredVersionWithNormalisedCategories) {
    // An entry with version 0 exists but must count for no more than a missing one when version 1
    // is required.
    preferences_.setCloudProviderConsentAcknowledgements(
        {{"OpenAI::ai_text", 1}, {"Deepgram::transcription_audio", 0}});
    struct Case {
        const char* name;
        // Holds the call so that the loop can run it later inside failureOf. The lambdas use the
        // fixture's consent_ and are called within the same test.
        std::function<void()> require;
        std::optional<CloudProviderConsentError> expected;
    };
    // The expected errors show how categories are prepared: an empty list is replaced by the
    // content type's default, and the version needed defaults to 1.
    const Case cases[] = {
        {"stored 1, required 1",
         [&] { consent_.requireAcknowledgement(AIProvider::openAI, ContentType::aiText); },
         std::nullopt},
        {"stored 1, required 2",
         [&] { consent_.requireAcknowledgement(AIProvider::openAI, ContentType::aiText, {}, 2); },
         CloudProviderConsentError("OpenAI", ContentType::aiText, {"transcript text"})},
        {"stored 0",
         [&] {
             consent_.requireAcknowledgement(CloudProvider::deepgram,
                                             ContentType::transcriptionAudio);
         },
         CloudProviderConsentError("Deepgram", ContentType::transcriptionAudio,
                                   {"recording audio"})},
        {"categories trimmed, emptied and de-duplicated",
         [&] {
             // Trimming comes before the duplicate check: " selected text " becomes "selected
             // text", so the later copy is dropped. The empty entry goes as well, and the order of
             // first appearance is kept.
             consent_.requireAcknowledgement(
                 AIProvider::mistral, ContentType::aiText,
                 {" selected text ", "", "selected text", "clipboard context"});
         },
         CloudProviderConsentError("Mistral", ContentType::aiText,
                                   {"selected text", "clipboard context"})},
        {"only blanks fall back to the content type's list",
         [&] {
             // Both entries are blank after trimming, which leaves an empty list and so brings in
             // the default "recording audio".
             consent_.requireAcknowledgement(CloudProvider::groq, ContentType::transcriptionAudio,
                                             {" ", "\n"});
         },
         CloudProviderConsentError("Groq", ContentType::transcriptionAudio, {"recording audio"})},
        {"the hosted service names itself apart from its identifier",
         [&] {
             // Takes the identifier and the display name separately. The entry is looked up under
             // the identifier, as in "DantrelCloud::transcription_audio", while the error shows
             // "Dantrel Cloud".
             consent_.requireAcknowledgement(CloudProviderConsent::dantrelCloudProviderID,
                                             CloudProviderConsent::dantrelCloudProviderName,
                                             ContentType::transcriptionAudio);
         },
         CloudProviderConsentError("Dantrel Cloud", ContentType::transcriptionAudio,
                                   {"recording audio"})},
    };
    // Nothing in the table writes to the store, so the cases don't depend on their order.
    for (const Case& testCase : cases) {
        EXPECT_EQ(failureOf(testCase.require), testCase.expected) << testCase.name;
    }
}

TEST_F(CloudProviderConsentTest, EveryCheckReadsTheStoreAfresh) {
    // Another value over the same store, as the settings window would hold.
    const CloudProviderConsent settings(AppPreferences{store_});
    // A first check before the other object writes, so that a result remembered from here would
    // make the check after it fail.
    EXPECT_FALSE(consent_.hasAcknowledged(QStringLiteral("Groq"), ContentType::transcriptionAudio));
    settings.acknowledge(CloudProvider::groq, ContentType::transcriptionAudio);
    EXPECT_TRUE(consent_.hasAcknowledged(QStringLiteral("Groq"), ContentType::transcriptionAudio));

    // An undecodable map reads as empty: consent is required again.
    store_->setData(Keys::cloudProviderConsentAcknowledgements, "not json");
    // The write above replaced a valid entry with unreadable data. The outcome is the strict one,
    // with consent missing, and no exception is thrown.
    EXPECT_FALSE(consent_.hasAcknowledged(QStringLiteral("Groq"), ContentType::transcriptionAudio));
}

TEST_F(CloudProviderConsentTest, DisclosureTextNamesCategoriesProviderAndPurpose) {
    // Without a category list the content type's default is used, and its first letter is raised
    // to begin the sentence.
    EXPECT_EQ(CloudProviderConsent::disclosureText(QStringLiteral("Deepgram"),
                                                   ContentType::transcriptionAudio),
              QStringLiteral("Recording audio may be sent from this computer to Deepgram for "
                             "cloud transcription. Requests use your provider key, and Dantrel "
                             "does not receive this content."));
    // Three categories are listed with commas and a final "and". The blank before "selected text"
    // is trimmed, as it is for the error.
    EXPECT_EQ(CloudProviderConsent::disclosureText(
                  QStringLiteral("Anthropic"), ContentType::aiText,
                  {"transcript text", " selected text", "clipboard context"}),
              QStringLiteral("Transcript text, selected text, and clipboard context may be sent "
                             "from this computer to Anthropic for cloud AI processing. Requests "
                             "use your provider key, and Dantrel does not receive this content."));
}

} // namespace
} // namespace velmora
