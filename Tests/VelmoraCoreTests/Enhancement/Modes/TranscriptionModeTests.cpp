/*
 * Pins down the JSON form of TranscriptionMode in both directions: what toJson writes, and what
 * fromJson accepts, fills in or refuses with TranscriptionModeDecodingError. The tests start from
 * a mode with every field filled or from an object with only the required keys, and mostly change
 * one thing at a time. The last test covers equality, on which the round trip check relies.
 */
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionModeDecodingError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Every optional field has a value and the switches differ among themselves, so a field lost or
// mixed up in encoding is likely to show in the round trip. The id is fixed because its text form
// is compared.
TranscriptionMode customMode() {
    return TranscriptionMode{
        .id = QUuid::fromString(QStringLiteral("6f1c1d0e-3b7a-4c11-9a55-0b3c2f4e9d21")),
        .name = QStringLiteral("Standup"),
        .icon = QStringLiteral("list.bullet"),
        .isBuiltIn = false,
        .aiEnabled = true,
        .aiPrompt = QStringLiteral("Summarise as standup notes.\nKeep names."),
        .aiProvider = QStringLiteral("Groq (LLM)"),
        .aiModel = QStringLiteral("llama-3.1-8b-instant"),
        .useSelectedTextContext = true,
        .useApplicationContext = false,
        .useClipboardContext = true,
        .autoPaste = false,
        .language = QStringLiteral("de"),
        .promptHints = QStringLiteral("Bullets only."),
        .examples = {ModeExample{QStringLiteral("i fixed the build"),
                                 QStringLiteral("- Fixed the build")},
                     ModeExample{QStringLiteral("next the docs"), QStringLiteral("- Next: docs")}},
        .outputLanguage = QStringLiteral("fr"),
    };
}

// A stored mode object with every required key, as another version might
// have written it.
QJsonObject minimalStoredMode() {
    // These eleven keys are the required ones. The other five, namely aiProvider, aiModel,
    // promptHints, outputLanguage and examples, may be missing.
    return QJsonObject{
        {"id", "6f1c1d0e-3b7a-4c11-9a55-0b3c2f4e9d21"},
        {"name", "Plain"},
        {"icon", "doc"},
        {"isBuiltIn", false},
        {"aiEnabled", false},
        {"aiPrompt", ""},
        {"useSelectedTextContext", false},
        {"useApplicationContext", false},
        {"useClipboardContext", false},
        {"autoPaste", true},
        {"language", "auto"},
    };
}

TEST(TranscriptionModeTests, EncodingRoundTripsEveryField) {
    const TranscriptionMode mode = customMode();
    const QJsonObject object = mode.toJson();

    // The id was given in lower case, yet it is written in upper case.
    EXPECT_EQ(object.value("id").toString(),
              QStringLiteral("6F1C1D0E-3B7A-4C11-9A55-0B3C2F4E9D21"));
    EXPECT_EQ(object.value("examples").toArray().first().toObject(),
              (QJsonObject{{"input", "i fixed the build"}, {"output", "- Fixed the build"}}));
    // Eleven required keys and five optional ones, all filled here. A newly stored field raises
    // this number.
    EXPECT_EQ(object.size(), 16);
    // Through the stored text form, as the mode manager keeps it.
    const QByteArray stored = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // Going through bytes also covers the line break in the prompt, which JSON text has to escape.
    EXPECT_EQ(TranscriptionMode::fromJson(QJsonDocument::fromJson(stored).object()), mode);
}

TEST(TranscriptionModeTests, AbsentOptionalsAreLeftOutButExamplesAreAlwaysWritten) {
    const QJsonObject object = BuiltInModes::voice().toJson();

    // An absent value leaves no key behind, rather than a key with null.
    for (const char* key : {"aiProvider", "aiModel", "promptHints", "outputLanguage"}) {
        EXPECT_FALSE(object.contains(QLatin1String(key))) << key;
    }
    // Unlike the optional texts, an empty list is still written, as an empty array.
    EXPECT_EQ(object.value("examples"), QJsonValue(QJsonArray()));
    EXPECT_EQ(object.value("id").toString(),
              QStringLiteral("00000000-0000-0000-0000-000000000001"));
}

TEST(TranscriptionModeTests, MissingOrNullOptionalsDecodeAsAbsent) {
    QJsonObject withNulls = minimalStoredMode();
    // Examples may be null as well, and then read as an empty list.
    for (const char* key : {"aiProvider", "aiModel", "promptHints", "outputLanguage", "examples"}) {
        withNulls.insert(QLatin1String(key), QJsonValue::Null);
    }
    QJsonObject withUnknownKey = minimalStoredMode();
    // A key the decoder does not know must be passed over, not make the mode unreadable.
    withUnknownKey.insert("colour", "teal");

    for (const QJsonObject& stored : {minimalStoredMode(), withNulls, withUnknownKey}) {
        const TranscriptionMode mode = TranscriptionMode::fromJson(stored);
        EXPECT_EQ(mode.name, QStringLiteral("Plain"));
        EXPECT_EQ(mode.aiProvider, std::nullopt);
        EXPECT_EQ(mode.aiModel, std::nullopt);
        EXPECT_EQ(mode.promptHints, std::nullopt);
        EXPECT_EQ(mode.outputLanguage, std::nullopt);
        EXPECT_TRUE(mode.examples.isEmpty());
    }
}

TEST(TranscriptionModeTests, IdentifiersReadInEitherLetterCase) {
    QJsonObject stored = minimalStoredMode();
    stored.insert("id", "6F1C1D0E-3B7A-4C11-9A55-0B3C2F4E9D21");
    EXPECT_EQ(TranscriptionMode::fromJson(stored).id, customMode().id);
}

TEST(TranscriptionModeTests, MalformedModesFailToDecode) {
    struct Case {
        const char* name;
        QJsonValue stored;
    };
    std::vector<Case> cases;
    // The keys come from the object itself, so a required key added there is tested without a
    // change here. Eleven keys give 22 cases, one missing and one null for each.
    for (const QString& key : minimalStoredMode().keys()) {
        QJsonObject missing = minimalStoredMode();
        missing.remove(key);
        cases.push_back({"a required key is missing", missing});
        QJsonObject null = minimalStoredMode();
        null.insert(key, QJsonValue::Null);
        cases.push_back({"a required key is null", null});
    }
    // Replaces a single value in an otherwise valid object, so that this value is the only
    // possible cause of the failure.
    const auto with = [](const char* key, const QJsonValue& value) {
        QJsonObject object = minimalStoredMode();
        object.insert(QLatin1String(key), value);
        return object;
    };
    cases.push_back({"id is not a UUID", with("id", "voice")});
    // QUuid itself can parse the form with braces, so refusing it takes a check beyond that
    // parsing.
    cases.push_back({"id in braces", with("id", "{6f1c1d0e-3b7a-4c11-9a55-0b3c2f4e9d21}")});
    // No conversion between types: 1 does not pass for true, nor 7 for a text.
    cases.push_back({"a Boolean written as a number", with("autoPaste", 1)});
    cases.push_back({"a text written as a number", with("name", 7)});
    cases.push_back({"an optional text of the wrong type", with("promptHints", true)});
    cases.push_back({"examples that are not a list", with("examples", "none")});
    cases.push_back(
        {"an example without output", with("examples", QJsonArray{QJsonObject{{"input", "hi"}}})});
    cases.push_back({"an example that is not an object", with("examples", QJsonArray{"hi"})});
    // The one case whose outermost value is no object; this is why Case holds a QJsonValue.
    cases.push_back({"not an object", QJsonArray{minimalStoredMode()}});

    for (const Case& testCase : cases) {
        // Only this exception type passes. The case name is printed too, since a stored value that
        // is no object appears as an empty one in the message.
        EXPECT_THROW(TranscriptionMode::fromJson(testCase.stored), TranscriptionModeDecodingError)
            << testCase.name << ": "
            << QJsonDocument(testCase.stored.toObject()).toJson().constData();
    }
}

TEST(TranscriptionModeTests, EqualityComparesEveryFieldWhileIdentityIsTheId) {
    TranscriptionMode renamed = BuiltInModes::smart();
    renamed.name = QStringLiteral("Smarter");
    EXPECT_NE(renamed, BuiltInModes::smart());
    EXPECT_EQ(renamed.id, BuiltInModes::smart().id);

    TranscriptionMode reordered = customMode();
    // The same examples in another order make a different mode.
    std::swap(reordered.examples[0], reordered.examples[1]);
    EXPECT_NE(reordered, customMode());
}

} // namespace
} // namespace velmora
