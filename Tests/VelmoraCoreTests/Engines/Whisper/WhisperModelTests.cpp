/*
 * Checks the speech model value type through entries of the model catalog: its size text, its
 * language label and its JSON form. The tests look entries up by id and dereference the result at
 * once, so the ids used here must stay in the catalog. The JSON tests go out through toJson and
 * back through fromJson, first with a whole object and then with one field removed or mistyped at
 * a time.
 */
#include "VelmoraCore/Engines/Whisper/WhisperModel.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace velmora {
namespace {

WhisperModel withSize(qint64 sizeBytes) {
    WhisperModel model = *WhisperModelCatalog::model("ggml-base");
    model.sizeBytes = sizeBytes;
    return model;
}

// The unit is chosen from the raw byte count, not from the rounded megabytes: 999'999'999 bytes
// still reads "1000 MB", and one byte more gives "1.0 GB".
TEST(WhisperModelTests, SizeDescriptionSwitchesToGigabytesAtOneThousandMegabytes) {
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {75'000'000, "75 MB"},     {547'000'000, "547 MB"},   {999'999'999, "1000 MB"},
        {1'000'000'000, "1.0 GB"}, {1'500'000'000, "1.5 GB"}, {2'900'000'000, "2.9 GB"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.bytes);
        EXPECT_EQ(withSize(testCase.bytes).sizeDescription(), testCase.text);
    }
}

TEST(WhisperModelTests, LanguageLabelFollowsEnglishOnlyFlag) {
    EXPECT_EQ(WhisperModelCatalog::model("ggml-tiny.en")->languageLabel(), "English");
    EXPECT_EQ(WhisperModelCatalog::model("ggml-tiny")->languageLabel(), "Multilingual");
}

TEST(WhisperModelTests, JsonHasExactlyTheEightKeysAndReadsBack) {
    const WhisperModel model = *WhisperModelCatalog::model("ggml-large-v3-turbo-q5_0");
    const QJsonObject json = model.toJson();
    EXPECT_EQ(json.keys(), QStringList({"accuracyRating", "displayName", "downloadURL", "id",
                                        "isEnglishOnly", "name", "sizeBytes", "speedRating"}));
    EXPECT_EQ(json.value("downloadURL").toString(),
              "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/"
              "ggml-large-v3-turbo-q5_0.bin");
    EXPECT_EQ(json.value("sizeBytes").toInteger(), 547'000'000);

    // Going through text, not just the object, shows that the values survive being written and
    // parsed again.
    const QByteArray text = QJsonDocument(json).toJson();
    EXPECT_EQ(WhisperModel::fromJson(QJsonDocument::fromJson(text).object()), model);
}

TEST(WhisperModelTests, JsonMissingOrMistypedFieldDoesNotDecode) {
    const QJsonObject complete = WhisperModelCatalog::model("ggml-small")->toJson();
    for (const QString& key : complete.keys()) {
        SCOPED_TRACE(key.toStdString());
        QJsonObject missing = complete;
        missing.remove(key);
        EXPECT_EQ(WhisperModel::fromJson(missing), std::nullopt);
    }
    // 1.5 is still a JSON number, so a check of the JSON type alone would let it through; the size
    // must be whole.
    QJsonObject fractionalSize = complete;
    fractionalSize.insert("sizeBytes", 1.5);
    EXPECT_EQ(WhisperModel::fromJson(fractionalSize), std::nullopt);
    QJsonObject textFlag = complete;
    textFlag.insert("isEnglishOnly", "false");
    EXPECT_EQ(WhisperModel::fromJson(textFlag), std::nullopt);
}

} // namespace
} // namespace velmora
