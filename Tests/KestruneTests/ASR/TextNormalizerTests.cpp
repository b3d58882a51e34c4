/*
 * Checks that TextNormalizer finds its native functions among the libraries loaded in the process,
 * sends text through them, and passes text on unchanged without them. Tests load a stub library,
 * choose its answer with reset, call a normaliser, and ask the stub what it received and how many
 * texts it handed out and got back. The library must be loaded before the normaliser is
 * constructed, since one made earlier never picks it up. Loaded symbols are visible to the whole
 * process, so each test starts by requiring that none are left.
 */
#include "Kestrune/ASR/TextNormalizer.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

// What the stub library answers with (see TestLibraries/NemoStubLibrary.c).
enum class StubAnswer {
    // The values cross to the stub as plain int, so they must match the numbers it expects.
    echo = 0,
    prefixed = 1,
    null = 2,
    invalidUtf8 = 3,
};

// Searches the process's global scope, where a library appears once it has been opened with
// RTLD_GLOBAL.
bool processExportsNormalizer() {
    return dlsym(RTLD_DEFAULT, "nemo_normalize") != nullptr;
}

// The stub normaliser library, loaded into the process's global namespace
// for the life of the object, and its inspection functions.
class StubLibrary {
public:
    // RTLD_GLOBAL makes the functions visible to a process-wide lookup, and RTLD_NOW turns an
    // unresolved symbol into a failure here instead of in a later call. A failed load only records
    // a test failure, so callers must check loaded() before using the other functions.
    explicit StubLibrary(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_GLOBAL)) {
        if (handle_ == nullptr) {
            ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
        }
    }
    ~StubLibrary() {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
    }
    // A copy would close the same handle a second time.
    StubLibrary(const StubLibrary&) = delete;
    StubLibrary& operator=(const StubLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }

    void reset(StubAnswer answer) const { call<void (*)(int)>("nemo_stub_reset")(int(answer)); }
    void setRuleCount(std::uint32_t count) const {
        call<void (*)(std::uint32_t)>("nemo_stub_set_rule_count")(count);
    }
    std::string lastInput() const { return text("nemo_stub_last_input"); }
    std::string lastFunction() const { return text("nemo_stub_last_function"); }
    std::uint32_t lastMaxSpan() const {
        return call<std::uint32_t (*)()>("nemo_stub_last_max_span")();
    }
    std::string lastRuleSpoken() const { return text("nemo_stub_last_rule_spoken"); }
    std::string lastRuleWritten() const { return text("nemo_stub_last_rule_written"); }
    int handedOut() const { return call<int (*)()>("nemo_stub_handed_out")(); }
    int released() const { return call<int (*)()>("nemo_stub_released")(); }
    int badReleases() const { return call<int (*)()>("nemo_stub_bad_releases")(); }

private:
    // The lookup goes through this object's own handle. The name must be one the loaded stub
    // exports and Function must match its C signature, as neither is checked here.
    template <typename Function>
    Function call(const char* name) const {
        return reinterpret_cast<Function>(dlsym(handle_, name));
    }
    // The characters are copied into a string, so the result stays valid when the stub is called
    // again or unloaded.
    std::string text(const char* name) const { return call<const char* (*)()>(name)(); }

    void* handle_;
};

// Each test loads its own copy of the full stub and unloads it afterwards,
// so no test sees another's library or state.
class TextNormalizerWithLibraryTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running. If this one fails, library_
        // stays empty, which is why TearDown tests it before use.
        ASSERT_FALSE(processExportsNormalizer()) << "a normaliser library is already loaded";
        library_.emplace(KESTRUNE_NEMO_STUB_FULL);
        ASSERT_TRUE(library_->loaded());
        library_->reset(StubAnswer::echo);
    }
    void TearDown() override {
        if (library_ && library_->loaded()) {
            // The counts live in the library, so they have to be read before it is unloaded.
            EXPECT_EQ(library_->released(), library_->handedOut())
                << "a returned text was not released";
            EXPECT_EQ(library_->badReleases(), 0)
                << "a text was released twice or was never returned";
        }
        library_.reset();
        // The symbols disappear only when the last handle is closed, so this also fails if
        // something else still holds the library open.
        EXPECT_FALSE(processExportsNormalizer()) << "the stub stayed loaded";
    }

    // Valid only between a successful SetUp and the end of TearDown, since the optional is empty
    // outside that span.
    const StubLibrary& library() const { return *library_; }

private:
    std::optional<StubLibrary> library_;
};

// Besides the text it fills the timings, the metrics and a term, so comparing whole results shows
// whether any of them was lost.
ASRResult resultWithMetrics(std::string text) {
    ASRPerformanceMetrics metrics;
    metrics.encoderTime = 0.25;
    return ASRResult{std::move(text),
                     0.8F,
                     3.0,
                     0.5,
                     std::vector<TokenTiming>{{" a", 1, 0, 0.08, 0.9F}},
                     metrics,
                     std::vector<std::string>{"term"},
                     std::nullopt};
}

TEST(TextNormalizerTest, WithoutTheLibraryEverythingPassesThrough) {
    ASSERT_FALSE(processExportsNormalizer());
    const TextNormalizer normalizer;
    EXPECT_FALSE(normalizer.isNativeAvailable());
    // The doubled spaces survive in all of these calls, so without the library the spacing step
    // for ambiguous words is skipped as well.
    EXPECT_EQ(normalizer.normalize("twenty  one"), "twenty  one");
    EXPECT_EQ(normalizer.normalizeSentence("a  period  b"), "a  period  b");
    EXPECT_EQ(normalizer.normalizeSentence("a  period  b", 4), "a  period  b");
    const ASRResult result = resultWithMetrics("a  period  b");
    EXPECT_EQ(normalizer.normalize(result), result);
    // Adding and clearing rules have no effect here, and nothing is remembered: the rule can't be
    // removed and the count stays 0.
    normalizer.addRule("one", "1");
    normalizer.clearRules();
    EXPECT_FALSE(normalizer.removeRule("one"));
    EXPECT_EQ(normalizer.ruleCount(), 0);
    EXPECT_EQ(normalizer.version(), std::nullopt);
}

TEST_F(TextNormalizerWithLibraryTest, SentencesReachTheLibraryWithAmbiguousWordsSpacedOnce) {
    struct Case {
        const char* input;
        const char* reaching;
    };
    // One ambiguous word standing alone, in any letter case, makes the whole text single-spaced
    // and trimmed; without one, even outer spaces stay. Only spaces separate words here:
    // "tab\tslash" is one word and so is "period.", and neither counts. In the "percent" row that
    // last word triggers the step, and the tab is kept.
    const std::vector<Case> cases = {
        {"a  period  b", "a period b"},
        {"  Twenty DOT five  ", "Twenty DOT five"},
        {"a  b", "a  b"},
        {"  a b  ", "  a b  "},
        {"the  period.  ends", "the  period.  ends"},
        {"tab\tslash  here", "tab\tslash  here"},
        {"slash\tslash  percent", "slash\tslash percent"},
        {"", ""},
    };
    const TextNormalizer normalizer;
    ASSERT_TRUE(normalizer.isNativeAvailable());
    for (const Case& item : cases) {
        // The stub echoes its input, so the returned text and the text it received must be equal.
        EXPECT_EQ(normalizer.normalizeSentence(item.input), item.reaching) << item.input;
        EXPECT_EQ(library().lastInput(), item.reaching) << item.input;
        EXPECT_EQ(library().lastFunction(), "nemo_normalize_sentence") << item.input;
    }
}

TEST_F(TextNormalizerWithLibraryTest, EachOperationCallsItsOwnFunction) {
    // The stub now puts "written:" before its answer, which tells a text that went through the
    // library from one passed on unchanged.
    library().reset(StubAnswer::prefixed);
    const TextNormalizer normalizer;
    // Whole texts skip the ambiguous-word step.
    EXPECT_EQ(normalizer.normalize("a  period  b"), "written:a  period  b");
    EXPECT_EQ(library().lastFunction(), "nemo_normalize");
    // Giving a span selects a different library function, and the spacing step still comes first.
    EXPECT_EQ(normalizer.normalizeSentence("a  dash  b", 7), "written:a dash b");
    EXPECT_EQ(library().lastFunction(), "nemo_normalize_sentence_with_max_span");
    EXPECT_EQ(library().lastMaxSpan(), 7U);
    EXPECT_EQ(normalizer.version(), "stub 1.0");
}

TEST_F(TextNormalizerWithLibraryTest, ANullAnswerGivesTheTextAfterTheAmbiguousWordStep) {
    library().reset(StubAnswer::null);
    const TextNormalizer normalizer;
    // When the library answers null, the text it was given is returned: respaced for sentences,
    // untouched for whole texts.
    EXPECT_EQ(normalizer.normalizeSentence("a  period  b"), "a period b");
    EXPECT_EQ(normalizer.normalizeSentence("a  period  b", 3), "a period b");
    EXPECT_EQ(normalizer.normalize("a  period  b"), "a  period  b");
    // A null answer is not counted as handed out, so there is nothing to release.
    EXPECT_EQ(library().handedOut(), 0);
}

TEST_F(TextNormalizerWithLibraryTest, InvalidUtf8IsReplacedAndEveryTextReleasedOnce) {
    library().reset(StubAnswer::invalidUtf8);
    const TextNormalizer normalizer;
    EXPECT_EQ(normalizer.normalize("x"), "a\uFFFDz");
    EXPECT_EQ(normalizer.normalizeSentence("x"), "a\uFFFDz");
    EXPECT_EQ(normalizer.normalizeSentence("x", 2), "a\uFFFDz");
    // The path for whole results releases its text too, which makes four calls and four releases.
    EXPECT_EQ(normalizer.normalize(resultWithMetrics("x")).text, "a\uFFFDz");
    EXPECT_EQ(library().handedOut(), 4);
    EXPECT_EQ(library().released(), 4);
}

TEST_F(TextNormalizerWithLibraryTest, AResultLosesItsMetricsOnlyWhenItsTextChanges) {
    const TextNormalizer normalizer;
    // This text has no ambiguous word and the stub echoes it, so nothing changes and the metrics
    // must stay.
    const ASRResult unchanged = resultWithMetrics("twenty one");
    EXPECT_EQ(normalizer.normalize(unchanged), unchanged);

    library().reset(StubAnswer::prefixed);
    const ASRResult changed = resultWithMetrics("a  period  b");
    ASRResult expected = changed;
    // A result goes through the sentence step, unlike a plain string given to normalize, so its
    // spaces are made single before the library adds its prefix.
    expected.text = "written:a period b";
    // Text and metrics are the only differences; timings, confidence and terms are expected as
    // they were.
    expected.performanceMetrics.reset();
    EXPECT_EQ(normalizer.normalize(changed), expected);

    // Spaces made single count as a change too.
    library().reset(StubAnswer::echo);
    ASRResult spaced = changed;
    spaced.text = "a period b";
    spaced.performanceMetrics.reset();
    EXPECT_EQ(normalizer.normalize(changed), spaced);
}

TEST_F(TextNormalizerWithLibraryTest, RulesAreHandedToTheLibrary) {
    const TextNormalizer normalizer;
    normalizer.addRule("dantrel", "Dantrel");
    EXPECT_EQ(library().lastRuleSpoken(), "dantrel");
    EXPECT_EQ(library().lastRuleWritten(), "Dantrel");
    EXPECT_EQ(normalizer.ruleCount(), 1);
    EXPECT_TRUE(normalizer.removeRule("dantrel"));
    // The first removal took the rule away, so the second finds none.
    EXPECT_FALSE(normalizer.removeRule("dantrel"));
    normalizer.addRule("a", "b");
    normalizer.clearRules();
    EXPECT_EQ(normalizer.ruleCount(), 0);

    library().setRuleCount(std::numeric_limits<std::uint32_t>::max());
    // The largest 32-bit count must come back as a positive number; in a signed 32-bit integer it
    // would turn into -1.
    EXPECT_EQ(normalizer.ruleCount(), 4294967295);
}

TEST_F(TextNormalizerWithLibraryTest, NormalisersShareTheLibrarysRules) {
    const TextNormalizer first;
    const TextNormalizer second;
    // Rules belong to the library and not to a normaliser, so a change through one object is seen
    // by the others.
    first.addRule("one", "1");
    EXPECT_EQ(second.ruleCount(), 1);
}

TEST(TextNormalizerLifetimeTest, ANormaliserMadeBeforeTheLibraryLoadsStaysInert) {
    ASSERT_FALSE(processExportsNormalizer());
    // The functions are looked up during construction, so this object keeps passing text through
    // after the library has been loaded.
    const TextNormalizer before;
    const StubLibrary library(KESTRUNE_NEMO_STUB_FULL);
    ASSERT_TRUE(library.loaded());
    library.reset(StubAnswer::prefixed);
    EXPECT_FALSE(before.isNativeAvailable());
    EXPECT_EQ(before.normalizeSentence("a  period  b"), "a  period  b");
    EXPECT_EQ(before.ruleCount(), 0);
    EXPECT_EQ(library.handedOut(), 0);
    // A normaliser constructed now finds the library, so the order of construction alone explains
    // the results above.
    EXPECT_TRUE(TextNormalizer().isNativeAvailable());
}

TEST(TextNormalizerMandatoryTest, SentencesFallBackToTheWholeTextFunction) {
    ASSERT_FALSE(processExportsNormalizer());
    // This stub lacks the sentence functions, so both sentence calls below must reach
    // nemo_normalize, with the spacing step still applied first.
    const StubLibrary library(KESTRUNE_NEMO_STUB_MINIMAL);
    ASSERT_TRUE(library.loaded());
    library.reset(StubAnswer::prefixed);
    {
        // The inner block ends the normaliser's life before the release counts are compared and
        // the library is unloaded.
        const TextNormalizer normalizer;
        EXPECT_TRUE(normalizer.isNativeAvailable());
        EXPECT_EQ(normalizer.normalizeSentence("a  period  b"), "written:a period b");
        EXPECT_EQ(library.lastFunction(), "nemo_normalize");
        EXPECT_EQ(normalizer.normalizeSentence("a  colon  b", 5), "written:a colon b");
        EXPECT_EQ(library.lastFunction(), "nemo_normalize");
        EXPECT_EQ(library.lastInput(), "a colon b");
        // The rule functions are missing although the library counts as present.
        normalizer.addRule("one", "1");
        EXPECT_FALSE(normalizer.removeRule("one"));
        EXPECT_EQ(normalizer.ruleCount(), 0);
        EXPECT_EQ(normalizer.version(), "stub 1.0");
    }
    // These checks repeat those in the fixture's TearDown, which does not run for a plain TEST.
    EXPECT_EQ(library.released(), library.handedOut());
    EXPECT_EQ(library.badReleases(), 0);
}

} // namespace
} // namespace kestrune
