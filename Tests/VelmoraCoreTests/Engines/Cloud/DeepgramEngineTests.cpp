/*
 * Tests DeepgramEngine from an audio file to a TranscriptionResult. The fixture gives the consent,
 * scripts a JSON reply for /v1/listen and drives the transcription on the harness clock; the tests
 * then look at the request received or at the result. Unlike the multipart engines, this one sends
 * the file as the bare body and puts its options into the URL query. A raw recorder stands in for
 * the scripted server where the exact request line matters.
 */
#include "Support/RawHttpRecorder.h"
#include "VelmoraCore/Engines/Cloud/DeepgramEngine.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCoreTests/Engines/Cloud/CloudEngineTestSupport.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

using test::LoopbackProviderServer;

// The argument is the JSON array itself, brackets included, so a test can pass an empty or
// incomplete one.
std::string replyWithChannels(const std::string& channels) {
    return R"({"results":{"channels":)" + channels + "}}";
}

class DeepgramEngineTest : public testing::Test {
protected:
    DeepgramEngineTest() {
        // Consent for sending audio to this provider is recorded before any test runs, as the
        // engine is given the consent store.
        consent_.acknowledge(CloudProvider::deepgram,
                             CloudProviderConsent::ContentType::transcriptionAudio);
    }

    DeepgramEngine engine(const QString& model = QStringLiteral("nova-3")) {
        return DeepgramEngine(QStringLiteral("dg-key"), model, consent_,
                              ProviderEndpoints::allAt(harness_.server.origin()),
                              harness_.transport);
    }

    // The engine is a local variable that stays alive until runThroughPauses has finished the
    // task.
    TranscriptionResult transcribe(const std::optional<QString>& language = std::nullopt) {
        DeepgramEngine deepgram = engine();
        return test::runThroughPauses(deepgram.transcribe(file_, language, {}), harness_.clock);
    }

    void answer(const std::string& body) {
        harness_.server.script("POST", "/v1/listen", {LoopbackProviderServer::json(body)});
    }

    // The order of these members matters: consent_ is built from the defaults in harness_, and
    // file_ is made by audio_, so each must come after the member it uses.
    test::ProviderTestHarness harness_;
    CloudProviderConsent consent_{AppPreferences(harness_.defaults)};
    test::AudioFiles audio_;
    std::filesystem::path file_ = audio_.tone(1.0);
};

TEST_F(DeepgramEngineTest, SendsTheFileItselfWithTheOptionsInTheQuery) {
    // One scripted answer serves both calls below.
    answer(replyWithChannels(R"([{"alternatives":[{"transcript":"Guten Tag"}]}])"));
    transcribe(QStringLiteral("de"));
    transcribe();

    const auto requests = harness_.server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/v1/listen");
    EXPECT_EQ(requests[0].header("Authorization"), "Token dg-key");
    EXPECT_EQ(requests[0].header("Content-Type"), "audio/wav");
    // The body equals the file byte for byte, with no multipart framing around it.
    EXPECT_EQ(QByteArray::fromStdString(requests[0].body), test::AudioFiles::contents(file_));

    const DeepgramEngine deepgram = engine();
    // The language is added after the fixed options, and detect_language stays true even when a
    // language is given. A missing language and an empty one produce the same query.
    EXPECT_EQ(deepgram.makeRequest({}, QStringLiteral("de")).url.query(QUrl::FullyEncoded),
              QStringLiteral("model=nova-3&detect_language=true&smart_format=true&"
                             "filler_words=false&language=de"));
    EXPECT_EQ(deepgram.makeRequest({}, std::nullopt).url.query(QUrl::FullyEncoded),
              QStringLiteral("model=nova-3&detect_language=true&smart_format=true&"
                             "filler_words=false"));
    EXPECT_EQ(deepgram.makeRequest({}, QString()).url.query(QUrl::FullyEncoded),
              QStringLiteral("model=nova-3&detect_language=true&smart_format=true&"
                             "filler_words=false"));
    EXPECT_EQ(deepgram.makeRequest({}, std::nullopt).timeout, std::chrono::seconds(120));
}

TEST_F(DeepgramEngineTest, ALanguageWithDelimitersReachesTheProviderAsOneValue) {
    dantrel::test::RawHttpRecorder server(QByteArray::fromStdString(
        replyWithChannels(R"([{"alternatives":[{"transcript":"ok"}]}])")));
    DeepgramEngine deepgram(QStringLiteral("dg-key"), QStringLiteral("nova-3"), consent_,
                            ProviderEndpoints::allAt(server.origin()), harness_.transport);
    // Each delimiter could break the query if sent raw: "&model=x" would add a second model, "#"
    // would cut off the rest, and "+" is often read as a space.
    const QString language = QStringLiteral("en&model=x#frag+more words=");
    EXPECT_EQ(test::runThroughPauses(deepgram.transcribe(file_, language, {}), harness_.clock).text,
              QStringLiteral("ok"));

    ASSERT_EQ(server.requests().size(), 1);
    // The request line is checked as sent, before any parsing could hide a difference in the
    // encoding.
    const QByteArray requestLine = server.requests()[0].head.split('\r').first();
    EXPECT_EQ(requestLine, "POST /v1/listen?model=nova-3&detect_language=true&smart_format=true&"
                           "filler_words=false&language=en%26model%3Dx%23frag%2Bmore%20words%3D "
                           "HTTP/1.1");
    const QUrlQuery received(QUrl(QString::fromUtf8(requestLine.split(' ')[1])));
    EXPECT_EQ(received.queryItemValue(QStringLiteral("language"), QUrl::FullyDecoded), language);
    // Five items are model, detect_language, smart_format, filler_words and language; a raw "&" in
    // the value would have made a sixth.
    EXPECT_EQ(received.queryItems().size(), 5);
}

TEST_F(DeepgramEngineTest, ReadsTheFirstChannelsFirstAlternative) {
    // The second alternative and the second channel are decoys. The text keeps its surrounding
    // spaces, and the detected "en" is stored apart from the requested "fr".
    answer(replyWithChannels(
        R"([{"alternatives":[{"transcript":" first  ","confidence":0.5},{"transcript":"second"}],)"
        R"("detected_language":"en"},{"alternatives":[{"transcript":"other"}],"detected_language":"de"}])"));
    const TranscriptionResult result = transcribe(QStringLiteral("fr"));
    EXPECT_EQ(result.text, QStringLiteral(" first  "));
    EXPECT_EQ(result.language, QStringLiteral("en"));
    EXPECT_EQ(result.requestedLanguage, QStringLiteral("fr"));
    EXPECT_EQ(result.segments, std::nullopt);

    // A single space still counts as a transcript, and without a detected language the result has
    // none; the requested "fr" does not fill the gap.
    answer(replyWithChannels(R"([{"alternatives":[{"transcript":" "}]}])"));
    const TranscriptionResult space = transcribe(QStringLiteral("fr"));
    EXPECT_EQ(space.text, QStringLiteral(" "));
    EXPECT_EQ(space.language, std::nullopt);
}

TEST_F(DeepgramEngineTest, AMissingOrEmptyTranscriptMeansNoSpeech) {
    // The replies go one level deeper each time, from no results to an empty transcript. All of
    // them are valid JSON and must end in the same error, not in a read error.
    const std::string replies[] = {
        "{}",
        R"({"results":{}})",
        replyWithChannels("[]"),
        replyWithChannels(R"([{"alternatives":[]}])"),
        replyWithChannels(R"([{"alternatives":[{"confidence":0.1}]}])"),
        replyWithChannels(R"([{"alternatives":[{"transcript":""}]}])"),
    };
    for (const std::string& reply : replies) {
        SCOPED_TRACE(reply);
        answer(reply);
        const auto error = test::failureOf<TranscriptionError>([&] { transcribe(); });
        ASSERT_TRUE(error);
        EXPECT_EQ(*error,
                  TranscriptionError::transcriptionFailed(QStringLiteral("No speech detected")));
        EXPECT_EQ(error->message(), QStringLiteral("Transcription failed: No speech detected"));
    }
}

TEST_F(DeepgramEngineTest, AFileOver25MiBIsSentWhole) {
    answer(replyWithChannels(R"([{"alternatives":[{"transcript":"long"}]}])"));
    // 26,214,400 bytes are exactly 25 MiB, the size at which validateFileSize with a limit of 25
    // already refuses a file. This engine has to send it.
    file_ = audio_.ofSize(26'214'400, QStringLiteral("large.wav"));
    EXPECT_EQ(transcribe().text, QStringLiteral("long"));
    ASSERT_EQ(harness_.server.requestCount(), 1u);
    EXPECT_EQ(harness_.server.requests()[0].body.size(), 26'214'400u);
}

} // namespace
} // namespace velmora
