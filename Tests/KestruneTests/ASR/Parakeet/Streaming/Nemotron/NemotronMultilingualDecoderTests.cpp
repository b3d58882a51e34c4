/*
 * Runs NemotronMultilingualDecoder on scripted models that record their calls and answer with
 * queued token ids, so a test can tell which model ran and on which frame, token and hidden state.
 * decodeChunk steps through the frames of a chunk, where a blank or the tenth token ends a frame,
 * and writes tokens, timings and decoder state into a state object the test owns. drainFrame
 * finishes a single frame from a cursor and a token list that already holds the window's token. Of
 * the decode paths a state offers, the decoder takes the first whose models and inputs are
 * present, and several tests repeat their checks over a table of those paths.
 */
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/NemotronMultilingualDecoder.h"
#include "Kestrune/ASR/Parakeet/Streaming/NemotronChunkArrays.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "ScriptedMultilingualDecodeModels.h"
#include "Support/EnvironmentOverride.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace nemotronMultilingualDecoderTests {

using Decoder = NemotronMultilingualDecoder;
using Models = test::ScriptedMultilingualDecodeModels;
using ml::MLMultiArray;
using Clock = std::chrono::steady_clock;

// A blank ends a frame without emitting, and it is also the last token of a state that has emitted
// nothing yet.
constexpr std::int64_t blank = Models::blank;

// One decode path with the model a step calls first and the calls a step
// costs.
struct PathCase {
    const char* name;
    // The flags stand, in order, for decoder_joint_noencproj, decoder_joint_argmax, decoder_joint
    // and the bare decoder and joint pair.
    test::DecodePaths paths;
    bool withProjection;
    const char* firstModel;
    // A fused model does a step in one call; the bare pair needs two, the decoder and then the
    // joint.
    int callsPerStep;
};

// Each row leaves the paths after its own switched on, so it also shows the order of preference:
// B2 is taken although B1 and the bare pair could run.
const PathCase pathCases[] = {
    {"B3+B1", {true, true, true, true}, true, "decoder_joint_noencproj", 1},
    {"B2", {false, true, true, true}, false, "decoder_joint_argmax", 1},
    {"B1", {false, false, true, true}, false, "decoder_joint", 1},
    {"bare", {false, false, false, true}, false, "decoder", 2},
};

class NemotronMultilingualDecoderTests : public testing::Test {
protected:
    // Builds a new Decoder for each chunk, so whatever carries over from one chunk to the next has
    // to live in the state.
    std::vector<std::int64_t> decode(NemotronMultilingualDecodingState& state, std::int64_t frames,
                                     bool withProjection = false) {
        Decoder decoder(state);
        const std::optional<MLMultiArray> projection =
            withProjection ? std::optional<MLMultiArray>(Models::projection(frames)) : std::nullopt;
        return decoder.decodeChunk(Models::encoded(frames), projection, Clock::now());
    }

    // The first model call of each step.
    std::vector<test::DecodeCall> steps(const char* firstModel) const {
        return models_.callsTo(firstModel);
    }

    // Clears the variable while a test runs, so a value set in the caller's shell cannot switch
    // off the shared token buffer.
    test::EnvironmentOverride tokenSwitch_{Decoder::disableTokenPreallocVariable, std::nullopt};
    Models models_;
};

TEST_F(NemotronMultilingualDecoderTests, AnEmptyChunkCallsNothingAndKeepsTheState) {
    // No path is offered, which would be an error at the first step; an empty chunk has no step
    // and therefore succeeds.
    NemotronMultilingualDecodingState state = models_.state({});
    // The copy shares the state's memory, so comparing data pointers later tells whether the array
    // was replaced.
    const MLMultiArray h = *state.hState;
    int callbacks = 0;
    state.partialCallback = [&](const std::string&) {
        ++callbacks;
    };
    Decoder decoder(state);

    // The start time lies 3 ms in the past, which gives the recorded duration a lower bound of
    // 3,000,000 ns without any waiting.
    const std::vector<std::int64_t> tokens = decoder.decodeChunk(
        Models::encoded(0), std::nullopt, Clock::now() - std::chrono::milliseconds(3));

    EXPECT_TRUE(tokens.empty());
    EXPECT_TRUE(models_.calls.empty());
    EXPECT_EQ(state.hState->dataPointer(), h.dataPointer());
    EXPECT_EQ(state.lastToken, blank);
    EXPECT_GE(state.decNanos, 3'000'000U);
    EXPECT_EQ(callbacks, 0);
}

TEST_F(NemotronMultilingualDecoderTests, ABlankFirstCostsOneStepPerFrame) {
    for (const PathCase& path : pathCases) {
        SCOPED_TRACE(path.name);
        // Recorded calls and queued answers would otherwise carry over from the previous path.
        models_ = Models();
        NemotronMultilingualDecodingState state = models_.state(path.paths);

        // No answers are queued, and the models then answer with the blank: two frames cost two
        // steps, which is four calls for the bare pair.
        decode(state, 2, path.withProjection);

        EXPECT_EQ(models_.calls.size(), static_cast<std::size_t>(2 * path.callsPerStep));
        const std::vector<test::DecodeCall> frameSteps = steps(path.firstModel);
        ASSERT_EQ(frameSteps.size(), 2U);
        // A blank does not advance the decoder, so the second frame starts from the same token and
        // hidden state as the first.
        for (const test::DecodeCall& step : frameSteps) {
            EXPECT_EQ(step.token, blank);
            EXPECT_EQ(step.hidden, 0);
        }
        EXPECT_TRUE(state.accumulatedTokenIds.empty());
    }
}

TEST_F(NemotronMultilingualDecoderTests, TenTokensEndAFrameAndTheNextFrameCarriesTheTenth) {
    for (const PathCase& path : pathCases) {
        SCOPED_TRACE(path.name);
        models_ = Models();
        // The first ten answers fill frame 0, which ends at the limit and not at a blank; the
        // eleventh is the blank that ends frame 1.
        models_.answers = {0, 1, 0, 1, 0, 1, 0, 1, 0, 2, blank};
        NemotronMultilingualDecodingState state = models_.state(path.paths);

        const std::vector<std::int64_t> tokens = decode(state, 2, path.withProjection);

        EXPECT_EQ(tokens, (std::vector<std::int64_t>{0, 1, 0, 1, 0, 1, 0, 1, 0, 2}));
        const std::vector<test::DecodeCall> frameSteps = steps(path.firstModel);
        ASSERT_EQ(frameSteps.size(), 11U);
        // Projection frames are numbered 100 and 101, encoder frames 0 and 10, so the value shows
        // both which frame and which input the model was given.
        const float firstFrame = path.withProjection ? 100 : 0;
        const float secondFrame = path.withProjection ? 101 : 10;
        // In the bare pair only the joint receives the frame, so its calls are read instead of the
        // decoder's.
        if (path.callsPerStep == 1) {
            EXPECT_EQ(frameSteps[9].frame, firstFrame);
            EXPECT_EQ(frameSteps[10].frame, secondFrame);
        } else {
            EXPECT_EQ(models_.callsTo("joint").at(9).frame, firstFrame);
            EXPECT_EQ(models_.callsTo("joint").at(10).frame, secondFrame);
        }
        EXPECT_EQ(frameSteps[10].token, 2);
        // The hidden state grows by 1 for each emitted token, so 10 means that all ten steps were
        // kept across the frame boundary.
        EXPECT_EQ(frameSteps[10].hidden, 10);
        EXPECT_EQ(state.lastToken, 2);
        EXPECT_EQ(state.hState->value(0), 10);
        // The cell state grows by 2 for each token where the hidden state grows by 1, so mixing up
        // the two would show.
        EXPECT_EQ(state.cState->value(0), 20);
        // The tenth token still belongs to frame 0, so it starts at 0 and not at 0.08.
        EXPECT_EQ(state.accumulatedTokenTimings.back().startTime, 0);
    }
}

// A model that works on the projection is passed over when the chunk brings none, and the next
// available path takes the frame.
TEST_F(NemotronMultilingualDecoderTests, TheFusedProjectionPathNeedsTheChunksProjection) {
    struct Case {
        const char* name;
        test::DecodePaths paths;
        bool withProjection;
        std::vector<std::string> called;
    };
    const Case cases[] = {
        {"with a projection", {true, false, true, true}, true, {"decoder_joint_noencproj"}},
        {"falls back to B1", {true, false, true, true}, false, {"decoder_joint"}},
        {"falls back to the bare pair", {true, false, false, true}, false, {"decoder", "joint"}},
    };
    for (const Case& check : cases) {
        SCOPED_TRACE(check.name);
        models_ = Models();
        NemotronMultilingualDecodingState state = models_.state(check.paths);
        decode(state, 1, check.withProjection);
        EXPECT_EQ(models_.modelsCalled(), check.called);
    }
}

TEST_F(NemotronMultilingualDecoderTests, TheTokenSwitchIsReadAtEveryFrameWhateverItsValue) {
    // Being set is what counts: an empty value and "0" switch the buffer off just as "1" does.
    for (const char* value : {"", "0", "1"}) {
        SCOPED_TRACE(std::string("value \"") + value + "\"");
        models_ = Models();
        // Each frame emits one token and then a blank, so calls 0 and 1 belong to the first frame
        // and calls 2 and 3 to the second.
        models_.answers = {0, blank, 1, blank};
        NemotronMultilingualDecodingState state = models_.state({false, false, true, false});
        const void* buffer = state.stepBuffers.tokenInputBuf->dataPointer();
        // Switched off while the first frame's second step runs.
        std::optional<test::EnvironmentOverride> switchedOff;
        models_.beforeCall = [&](std::size_t call) {
            if (call == 1) {
                switchedOff.emplace(Decoder::disableTokenPreallocVariable, value);
            }
        };

        decode(state, 2);

        ASSERT_EQ(models_.calls.size(), 4U);
        // The first frame keeps the shared buffer to its end although the switch changes before
        // call 1; the setting is looked up per frame, not per step.
        EXPECT_EQ(models_.calls[0].tokenMemory, buffer);
        EXPECT_EQ(models_.calls[1].tokenMemory, buffer);
        EXPECT_NE(models_.calls[2].tokenMemory, buffer);
        EXPECT_NE(models_.calls[3].tokenMemory, buffer);
        EXPECT_EQ(models_.calls[3].token, 1);
        // The buffer still holds token 0 from call 1. Token 1 went into other memory and did not
        // overwrite it.
        EXPECT_EQ(state.stepBuffers.tokenInputBuf->value(0), 0);
    }
}

TEST_F(NemotronMultilingualDecoderTests,
       LanguageTagsAreTokensWithoutTimingAndTheFirstNamesTheLanguage) {
    // Ids 3 and 4 are language tags, one in each chunk, each ahead of a word.
    models_.answers = {3, 0, blank, 4, 1, blank};
    NemotronMultilingualDecodingState state = models_.state({false, false, true, false});
    std::vector<std::string> partials;
    state.partialCallback = [&](const std::string& text) {
        partials.push_back(text);
    };

    decode(state, 1);
    decode(state, 1);

    // Tags stay in the token list, but they get no timing and do not appear in the partial text.
    EXPECT_EQ(state.accumulatedTokenIds, (std::vector<std::int64_t>{3, 0, 4, 1}));
    ASSERT_EQ(state.accumulatedTokenTimings.size(), 2U);
    EXPECT_EQ(state.accumulatedTokenTimings[0].token, "▁Hallo");
    EXPECT_EQ(state.accumulatedTokenTimings[1].token, "▁Welt");
    // The tag in the second chunk does not replace the language found in the first.
    EXPECT_EQ(state.firstDetectedLanguage, "de");
    EXPECT_EQ(state.lastToken, 1);
    // The callback runs once per chunk and receives the transcript so far, not just the new words.
    EXPECT_EQ(partials, (std::vector<std::string>{"Hallo", "Hallo Welt"}));
}

TEST_F(NemotronMultilingualDecoderTests, AChunkWithOnlyATagStillReportsTheWholeTranscript) {
    models_.answers = {0, blank, 3, blank};
    NemotronMultilingualDecodingState state = models_.state({false, false, true, false});
    std::vector<std::string> partials;
    state.partialCallback = [&](const std::string& text) {
        partials.push_back(text);
    };

    decode(state, 1);
    decode(state, 1);
    // This chunk emits nothing, so it causes no third callback. The one before it held only a tag,
    // yet it counted as new tokens and repeated "Hallo".
    decode(state, 1);

    EXPECT_EQ(partials, (std::vector<std::string>{"Hallo", "Hallo"}));
    EXPECT_EQ(state.firstDetectedLanguage, "de");
}

TEST_F(NemotronMultilingualDecoderTests, AFailureKeepsTheEmittedTokensButNotTheDecoderState) {
    // The answer -1 makes the model call fail. Frame 0 has by then emitted token 0 and ended with
    // its blank, so the failure hits the first step of frame 1.
    models_.answers = {0, blank, -1};
    NemotronMultilingualDecodingState state = models_.state({false, false, true, false});
    state.absoluteFrameBase = 4;
    const MLMultiArray h = *state.hState;
    const MLMultiArray c = *state.cState;
    int callbacks = 0;
    state.partialCallback = [&](const std::string&) {
        ++callbacks;
    };

    EXPECT_THROW(decode(state, 2), ml::MLModelError);

    EXPECT_EQ(state.accumulatedTokenIds, (std::vector<std::int64_t>{0}));
    ASSERT_EQ(state.accumulatedTokenTimings.size(), 1U);
    // Frame 0 of a chunk that starts at stream frame 4 begins at 4 * 0.08 = 0.32 seconds.
    EXPECT_DOUBLE_EQ(state.accumulatedTokenTimings[0].startTime, 4 * 0.08);
    // Decoder state, last token, duration and callback wait for the end of the chunk, so a failure
    // leaves them untouched, while tokens and timings are written as they are emitted.
    EXPECT_EQ(state.hState->dataPointer(), h.dataPointer());
    EXPECT_EQ(state.cState->dataPointer(), c.dataPointer());
    EXPECT_EQ(state.lastToken, blank);
    EXPECT_EQ(state.decNanos, 0U);
    EXPECT_EQ(callbacks, 0);
}

// The message of a missing output (or no path), frame by frame and in the
// drain.
struct MessageCase {
    const char* name;
    test::DecodePaths paths;
    bool withProjection;
    // Name of the output the scripted models leave out of their answers.
    const char* omitted;
    const char* frameMessage;
    const char* drainMessage;
};

// Each row offers a single path, so its own message has to surface. The last row offers only the
// projection path but passes no projection, which leaves nothing to run in either case.
const MessageCase messageCases[] = {
    {"B3+B1 logits",
     {true, false, false, false},
     true,
     "logits",
     "B3+B1 fused decoder_joint_noencproj failed",
     "Drain B3+B1 failed"},
    {"B3+B1 h_out",
     {true, false, false, false},
     true,
     "h_out",
     "B3+B1 fused decoder_joint_noencproj failed",
     "Drain B3+B1 failed"},
    {"B2 token_id",
     {false, true, false, false},
     false,
     "token_id",
     "Triple-fused decoder_joint_argmax failed",
     "Drain B2 failed"},
    {"B1 c_out",
     {false, false, true, false},
     false,
     "c_out",
     "Fused decoder_joint failed",
     "Drain B1 failed"},
    {"decoder_out",
     {false, false, false, true},
     false,
     "decoder_out",
     "Decoder failed",
     "Drain decoder failed"},
    {"joint logits",
     {false, false, false, true},
     false,
     "logits",
     "Joint failed",
     "Drain joint failed"},
    {"no path",
     {true, false, false, false},
     false,
     "",
     Decoder::noDecodePathMessage,
     Decoder::noDecodePathMessage},
};

// Returns the message so that a call that does not fail shows up as "no error" in the comparison.
// Exceptions of other types pass through and fail the test.
std::string processingFailure(const std::function<void()>& call) {
    try {
        call();
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
        return error.message();
    }
    return "no error";
}

TEST_F(NemotronMultilingualDecoderTests, EveryMissingOutputHasItsOwnMessage) {
    for (const MessageCase& check : messageCases) {
        SCOPED_TRACE(check.name);
        models_ = Models();
        models_.omittedOutputs = {check.omitted};
        NemotronMultilingualDecodingState state = models_.state(check.paths);
        EXPECT_EQ(processingFailure([&] { decode(state, 1, check.withProjection); }),
                  check.frameMessage);

        // The failed decode above has not changed the decoder state, so the drain can start from
        // the same state object with the same output still left out.
        Decoder decoder(state);
        // The cursor carries the token, hidden and cell state of a frame in progress, apart from
        // the state object.
        Decoder::DecoderCursor cursor{blank, *state.hState, *state.cState};
        std::vector<std::int64_t> newTokens;
        const std::optional<MLMultiArray> projection =
            check.withProjection ? std::optional<MLMultiArray>(Models::projection(1))
                                 : std::nullopt;
        // drainFrame works on the slice for one frame, where decodeChunk takes the projection of
        // the whole chunk.
        const std::optional<MLMultiArray> projectionStep =
            projection ? std::optional<MLMultiArray>(
                             NemotronChunkArrays::extractEncoderProjStep(*projection, 0))
                       : std::nullopt;
        EXPECT_EQ(processingFailure([&] {
                      decoder.drainFrame(0, Decoder::extractEncoderStep(Models::encoded(1), 0),
                                         projectionStep, cursor, newTokens);
                  }),
                  check.drainMessage);
    }
}

class NemotronMultilingualDrainTests : public NemotronMultilingualDecoderTests {
protected:
    // Drains frame 2 of a three-frame chunk after the window's token 0.
    std::vector<std::int64_t> drain(NemotronMultilingualDecodingState& state,
                                    Decoder::DecoderCursor& cursor, bool withProjection = false) {
        Decoder decoder(state);
        // The list starts with the token the window has already emitted for this frame; the
        // cursors in the tests hold a matching token 0.
        std::vector<std::int64_t> newTokens{0};
        const MLMultiArray encoded = Models::encoded(3);
        std::optional<MLMultiArray> projectionStep;
        if (withProjection) {
            projectionStep = NemotronChunkArrays::extractEncoderProjStep(Models::projection(3), 2);
        }
        decoder.drainFrame(2, Decoder::extractEncoderStep(encoded, 2), projectionStep, cursor,
                           newTokens);
        return newTokens;
    }
};

TEST_F(NemotronMultilingualDrainTests, ABlankFirstEndsTheFrameWithTheWindowsToken) {
    for (const PathCase& path : pathCases) {
        SCOPED_TRACE(path.name);
        models_ = Models();
        NemotronMultilingualDecodingState state = models_.state(path.paths);
        const MLMultiArray h = *state.hState;
        // The cursor shares memory with h, so the pointer check below shows that a blank leaves
        // its hidden state in place.
        Decoder::DecoderCursor cursor{0, h, *state.cState};

        EXPECT_EQ(drain(state, cursor, path.withProjection), (std::vector<std::int64_t>{0}));

        EXPECT_EQ(models_.calls.size(), static_cast<std::size_t>(path.callsPerStep));
        // The first step is fed the window's token from the cursor, not the blank that the state
        // still holds as its last token.
        EXPECT_EQ(models_.calls.front().token, 0);
        EXPECT_EQ(cursor.token, 0);
        EXPECT_EQ(cursor.h.dataPointer(), h.dataPointer());
    }
}

// The window's token counts toward the limit of ten per frame, so the drain may add nine more.
TEST_F(NemotronMultilingualDrainTests, NineTokensEndTheFrameWithoutATenthCall) {
    for (const PathCase& path : pathCases) {
        SCOPED_TRACE(path.name);
        models_ = Models();
        // There is one answer more than the drain may use. The final 1 has to remain in the queue,
        // which shows that no tenth step was made.
        models_.answers = {1, 0, 1, 0, 1, 0, 1, 0, 2, 1};
        NemotronMultilingualDecodingState state = models_.state(path.paths);
        state.absoluteFrameBase = 10;
        Decoder::DecoderCursor cursor{0, *state.hState, *state.cState};

        const std::vector<std::int64_t> tokens = drain(state, cursor, path.withProjection);

        EXPECT_EQ(tokens, (std::vector<std::int64_t>{0, 1, 0, 1, 0, 1, 0, 1, 0, 2}));
        // Nine steps are nine calls on a fused path and eighteen for the bare pair.
        EXPECT_EQ(models_.calls.size(), static_cast<std::size_t>(9 * path.callsPerStep));
        EXPECT_EQ(models_.answers, (std::deque<std::int64_t>{1}));
        EXPECT_EQ(cursor.token, 2);
        EXPECT_EQ(cursor.h.value(0), 9);
        ASSERT_EQ(state.accumulatedTokenTimings.size(), 9U);
        // The chunk starts at stream frame 10 and the drained frame is number 2 within it, so all
        // nine tokens start at 12 * 0.08 = 0.96 seconds.
        EXPECT_DOUBLE_EQ(state.accumulatedTokenTimings.front().startTime, 12 * 0.08);
        EXPECT_DOUBLE_EQ(state.accumulatedTokenTimings.back().startTime, 12 * 0.08);
        // The manager's own state waits for the chunk's end.
        EXPECT_EQ(state.lastToken, blank);
    }
}

TEST_F(NemotronMultilingualDrainTests, TheBarePairRunsWithDefaultOptions) {
    NemotronMultilingualDecodingState state = models_.state({false, false, false, true});
    // A stored backing the decoder cannot fill: only a call that uses the
    // stored options fails.
    state.predictionOptions.decoder = ml::MLPredictionOptions{
        {{"decoder_out", MLMultiArray({1, 7, 7}, ml::MLMultiArrayDataType::float32)}}};
    models_.answers = {1, blank};
    Decoder::DecoderCursor cursor{0, *state.hState, *state.cState};

    EXPECT_EQ(drain(state, cursor), (std::vector<std::int64_t>{0, 1}));
    // decodeChunk does pass the stored options and fails on the backing, which shows that the
    // drain above succeeded only because it left them out.
    EXPECT_THROW(decode(state, 1), ml::MLModelError);
}

TEST_F(NemotronMultilingualDecoderTests, TimingsStampTheFrameStartInTheStream) {
    NemotronMultilingualDecodingState state = models_.state({});
    state.absoluteFrameBase = 100;
    Decoder decoder(state);

    // Id 3 is a language tag and gets no timing, so these four calls add three entries and the one
    // after the loop a fourth.
    for (const std::int64_t id : {0, 1, 3, 7}) {
        decoder.appendTokenTiming(id, 3);
    }
    state.absoluteFrameBase = 0;
    decoder.appendTokenTiming(2, 0);

    const std::vector<TokenTiming>& timings = state.accumulatedTokenTimings;
    ASSERT_EQ(timings.size(), 4U);
    for (std::size_t index = 0; index < 3; ++index) {
        // Chunk start 100 plus frame 3 is stream frame 103: 103 * 0.08 = 8.24, and one frame later
        // 8.32.
        EXPECT_DOUBLE_EQ(timings[index].startTime, 8.24) << index;
        EXPECT_DOUBLE_EQ(timings[index].endTime, 8.32) << index;
        EXPECT_EQ(timings[index].confidence, 1.0F);
    }
    EXPECT_EQ(timings[0], (TokenTiming{"▁Hallo", 0, 103 * 0.08, 103 * 0.08 + 0.08, 1.0F}));
    // Id 7 has no vocabulary entry. It still gets a timing, with an empty piece and its id kept.
    EXPECT_EQ(timings[2].token, "");
    EXPECT_EQ(timings[2].tokenId, 7);
    EXPECT_EQ(timings[3], (TokenTiming{"▁", 2, 0, 0.08, 1.0F}));
}

// Ordinary pieces come back as decoded text, without the word marker that timings keep. Id 2 is
// only that marker and decodes to nothing, and id 7 is unknown, so both give no piece.
TEST_F(NemotronMultilingualDecoderTests, TokenPiecesAreDecodedTextOrBracketedLanguage) {
    const NemotronMultilingualDecodingState state = models_.state({});
    const NemotronMultilingualTokenizer& tokenizer = *state.tokenizer;
    EXPECT_EQ(Decoder::tokenizerPiece(3, tokenizer), "<de>");
    EXPECT_EQ(Decoder::tokenizerPiece(0, tokenizer), "Hallo");
    EXPECT_EQ(Decoder::tokenizerPiece(2, tokenizer), std::nullopt);
    EXPECT_EQ(Decoder::tokenizerPiece(7, tokenizer), std::nullopt);
}

TEST_F(NemotronMultilingualDecoderTests, ATagWithoutAPieceSetsNoLanguage) {
    models_.answers = {7, 3, blank};
    NemotronMultilingualDecodingState state = models_.state({false, false, true, false});
    // Declares id 7 a tag as well. Otherwise it would be an ordinary token and receive a timing.
    state.langTagTokenIds = {3, 7};

    decode(state, 1);

    EXPECT_EQ(state.accumulatedTokenIds, (std::vector<std::int64_t>{7, 3}));
    EXPECT_TRUE(state.accumulatedTokenTimings.empty());
    // The first tag has no piece to name a language, so detection stays open and the next tag
    // supplies "de".
    EXPECT_EQ(state.firstDetectedLanguage, "de");
}

} // namespace nemotronMultilingualDecoderTests
} // namespace
} // namespace kestrune
