/*
 * Checks how the JSON printed by the transcription helper is decoded: one well-formed object
 * becomes a payload with its text, language, duration and segments, and anything else raises a
 * JsonReadError that names the offending value by its path.
 */
#include "VelmoraCore/Engines/Batch/FasterWhisperResponsePayload.h"
#include "VelmoraCore/Support/JsonReadError.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(FasterWhisperResponsePayloadTests, ReadsTheScriptsObject) {
    const FasterWhisperResponsePayload payload = FasterWhisperResponsePayload::decode(
        R"({"text":"  Hi there ","language":"en","duration":2.5,"extra":1,
            "segments":[{"start":0,"end":1.25,"text":" Hi"},{"start":1.25,"end":2.5,"text":" there "}]})"
        "\n");
    // Nothing is tidied while decoding: blanks around the texts survive, the unknown "extra" is
    // ignored, whole numbers such as 0 are read as doubles, and the line break after the object is
    // accepted.
    EXPECT_EQ(payload, (FasterWhisperResponsePayload{QStringLiteral("  Hi there "),
                                                     QStringLiteral("en"),
                                                     2.5,
                                                     {{0.0, 1.25, QStringLiteral(" Hi")},
                                                      {1.25, 2.5, QStringLiteral(" there ")}}}));
    // A null language means none was given. Several cases below leave the key out and expect an
    // error about something else, so its absence is no error either.
    EXPECT_EQ(FasterWhisperResponsePayload::decode(
                  R"({"text":"","language":null,"duration":0,"segments":[]})")
                  .language,
              std::nullopt);
}

TEST(FasterWhisperResponsePayloadTests, AnythingElseIsTheDecodersError) {
    struct Case {
        const char* name;
        QByteArray data;
        JsonReadError error;
    };
    // Broken syntax, surplus output and no output all count as not JSON. For valid JSON of the
    // wrong shape the error carries a path: empty for the root, and with an index inside a list,
    // as in segments[0].end.
    const QList<Case> cases = {
        {"log line before the JSON",
         "loading model\n{\"text\":\"a\",\"duration\":1,\"segments\":[]}",
         JsonReadError::notJson()},
        {"two objects", R"({"text":"a","duration":1,"segments":[]}{})", JsonReadError::notJson()},
        {"empty output", "", JsonReadError::notJson()},
        {"an array", "[]", JsonReadError::wrongType({})},
        {"missing segments", R"({"text":"a","duration":1})",
         JsonReadError::missingValue(QStringLiteral("segments"))},
        {"missing duration", R"({"text":"a","segments":[]})",
         JsonReadError::missingValue(QStringLiteral("duration"))},
        {"text of the wrong type", R"({"text":1,"duration":1,"segments":[]})",
         JsonReadError::wrongType(QStringLiteral("text"))},
        {"language of the wrong type", R"({"text":"a","language":2,"duration":1,"segments":[]})",
         JsonReadError::wrongType(QStringLiteral("language"))},
        {"segment without end", R"({"text":"a","duration":1,"segments":[{"start":0,"text":"a"}]})",
         JsonReadError::missingValue(QStringLiteral("segments[0].end"))},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        try {
            FasterWhisperResponsePayload::decode(testCase.data);
            // Reached only when decode() did not throw; without it a case that wrongly decodes
            // would pass unnoticed.
            ADD_FAILURE() << "decoded";
        } catch (const JsonReadError& error) {
            EXPECT_EQ(error, testCase.error) << error.description().toStdString();
        }
    }
}

} // namespace
} // namespace velmora
