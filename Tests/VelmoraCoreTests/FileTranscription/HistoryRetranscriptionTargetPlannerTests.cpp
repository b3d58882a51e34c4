/*
 * Checks how retranscription targets are named, stored as JSON, compared, ordered and marked. The
 * first tests pin the backend names and the target value type, and the planner tests then build on
 * them by comparing whole target lists through ids or labels. The planner gets all its input as
 * arguments, from the record's backend and model to the models and providers on offer, so no test
 * needs a model file or a network. Sorting depends on the process-wide default locale, which the
 * fixture swaps for the length of each planner test.
 */
#include "VelmoraCore/Engines/Selection/TranscriptionBackendRuntimeSupport.h"
#include "VelmoraCore/FileTranscription/HistoryRetranscriptionTargetPlanner.h"

#include <QJsonDocument>
#include <QLocale>
#include <QSet>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Option = HistoryRetranscriptionLocalModelOption;
using enum HistoryRetranscriptionBackend;
namespace Planner = HistoryRetranscriptionTargetPlanner;

// Reduces targets to their ids, so that one comparison covers both the content and the order of a
// list. Ids carry no marks, so tests about marks use labels() instead.
QStringList ids(const QList<HistoryRetranscriptionTarget>& targets) {
    QStringList result;
    for (const HistoryRetranscriptionTarget& target : targets) {
        result.append(target.id());
    }
    return result;
}

// Like ids(), but with the text shown to the user, which includes the "current" and "same as
// original" marks.
QStringList labels(const QList<HistoryRetranscriptionTarget>& targets) {
    QStringList result;
    for (const HistoryRetranscriptionTarget& target : targets) {
        result.append(target.displayName());
    }
    return result;
}

// The planner's case-insensitive order follows the user's locale; these
// tests read English names under an English locale.
class HistoryRetranscriptionTargetPlannerTest : public testing::Test {
protected:
    void SetUp() override {
        // A default-constructed QLocale takes on the current default, so this copy has to be made
        // before the default is replaced.
        previous_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // The default locale belongs to the whole process. Without this step the English locale would
    // leak into tests that run later in the same binary.
    void TearDown() override { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

// The raw values are what stored data holds, so changing one would make earlier data unreadable.
// The position in the list is compared too, which makes the order of the backends part of the
// contract.
TEST(HistoryRetranscriptionBackendTests, RawValuesNamesAndCloudMarksStayAsStored) {
    struct Case {
        HistoryRetranscriptionBackend backend;
        QString rawValue;
        QString displayName;
        bool isCloud;
    };
    const Case cases[] = {
        {local, "local", "Whisper", false}, {appleSpeech, "appleSpeech", "Apple Speech", false},
        {openAI, "openAI", "OpenAI", true}, {deepgram, "deepgram", "Deepgram", true},
        {groq, "groq", "Groq", true},
    };
    // This has to be an assertion that ends the test, because the loop below uses one index for
    // both arrays and would read past the end of a shorter list.
    ASSERT_EQ(std::size(cases), allHistoryRetranscriptionBackends.size());
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const Case& expected = cases[index];
        SCOPED_TRACE(expected.rawValue.toStdString());
        EXPECT_EQ(allHistoryRetranscriptionBackends[index], expected.backend);
        EXPECT_EQ(toRawValue(expected.backend), expected.rawValue);
        EXPECT_EQ(historyRetranscriptionBackendFromRawValue(expected.rawValue), expected.backend);
        EXPECT_EQ(displayName(expected.backend), expected.displayName);
        EXPECT_EQ(isCloud(expected.backend), expected.isCloud);
    }
    // Raw values are matched exactly. A change of case, a display name such as "Whisper" and the
    // empty string all give no backend; there is no fallback to a default one.
    for (const char* unknown : {"Local", "OPENAI", "Whisper", "", "apple speech"}) {
        EXPECT_EQ(historyRetranscriptionBackendFromRawValue(QString::fromUtf8(unknown)),
                  std::nullopt)
            << unknown;
    }
}

// The id is the backend's raw value, "::" and the model identifier. Without an identifier the
// model name takes its place, as in "deepgram::nova-3", and without either the word "default"
// does. In the label an empty model name drops the bullet as well, leaving just "Whisper", and
// "current" comes before "same as original" when both marks apply.
TEST(HistoryRetranscriptionTargetTests, IdsAndLabelsCarryTheModelAndTheMarks) {
    struct Case {
        const char* name;
        HistoryRetranscriptionTarget target;
        QString id;
        QString label;
    };
    const Case cases[] = {
        {"platform recognizer",
         {.backend = appleSpeech},
         "appleSpeech::default",
         "Platform Recognizer (unavailable)"},
        {"cloud model",
         {.backend = openAI,
          .modelIdentifier = "gpt-4o-transcribe",
          .modelName = "gpt-4o-transcribe"},
         "openAI::gpt-4o-transcribe",
         "OpenAI \u2022 gpt-4o-transcribe"},
        {"active local model",
         {.backend = local,
          .modelIdentifier = "ggml-gamma",
          .modelName = "gamma",
          .isActiveModel = true},
         "local::ggml-gamma",
         "Whisper \u2022 gamma \u00B7 current"},
        {"both marks",
         {.backend = local,
          .modelIdentifier = "ggml-base",
          .modelName = "Base",
          .isSameAsRecord = true,
          .isActiveModel = true},
         "local::ggml-base",
         "Whisper \u2022 Base \u00B7 current \u00B7 same as original"},
        {"same as original",
         {.backend = groq,
          .modelIdentifier = "whisper-large-v3",
          .modelName = "whisper-large-v3",
          .isSameAsRecord = true},
         "groq::whisper-large-v3",
         "Groq \u2022 whisper-large-v3 \u00B7 same as original"},
        {"empty model name",
         {.backend = local, .modelIdentifier = "ggml-tiny", .modelName = ""},
         "local::ggml-tiny",
         "Whisper"},
        {"name only",
         {.backend = deepgram, .modelName = "nova-3"},
         "deepgram::nova-3",
         "Deepgram \u2022 nova-3"},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(expected.target.id(), expected.id);
        EXPECT_EQ(expected.target.displayName(), expected.label);
    }
}

TEST(HistoryRetranscriptionTargetTests, JsonLeavesAbsentModelsOutAndReadsBack) {
    const HistoryRetranscriptionTarget cloud{.backend = groq,
                                             .modelIdentifier = "whisper-large-v3",
                                             .modelName = "whisper-large-v3",
                                             .isSameAsRecord = true};
    // QJsonObject keeps its keys sorted, so the compact text is stable and can be compared as a
    // string.
    EXPECT_EQ(QJsonDocument(cloud.toJson()).toJson(QJsonDocument::Compact),
              R"({"backend":"groq","isActiveModel":false,"isSameAsRecord":true,)"
              R"("modelIdentifier":"whisper-large-v3","modelName":"whisper-large-v3"})");
    EXPECT_EQ(HistoryRetranscriptionTarget::fromJson(cloud.toJson()), cloud);

    // With no model set, both model keys are left out instead of being written as null.
    const HistoryRetranscriptionTarget platform{.backend = appleSpeech};
    EXPECT_EQ(QJsonDocument(platform.toJson()).toJson(QJsonDocument::Compact),
              R"({"backend":"appleSpeech","isActiveModel":false,"isSameAsRecord":false})");
    // A stored platform-recognizer choice still decodes on Linux.
    EXPECT_EQ(HistoryRetranscriptionTarget::fromJson(platform.toJson()), platform);

    // Reading accepts more than writing produces: an explicit null counts as an absent model, so
    // this object equals a target that never had one.
    const auto withNulls =
        QJsonDocument::fromJson(R"({"backend":"local","modelIdentifier":null,"modelName":null,)"
                                R"("isSameAsRecord":false,"isActiveModel":true})");
    EXPECT_EQ(HistoryRetranscriptionTarget::fromJson(withNulls.object()),
              (HistoryRetranscriptionTarget{.backend = local, .isActiveModel = true}));

    // In turn: no backend, a display name where the raw value belongs, a missing flag, a number
    // for a flag and a number for the model name. Each makes the whole object unreadable; no field
    // is quietly replaced by a default.
    for (const char* broken : {
             R"({"isSameAsRecord":false,"isActiveModel":false})",
             R"({"backend":"Whisper","isSameAsRecord":false,"isActiveModel":false})",
             R"({"backend":"local","isActiveModel":false})",
             R"({"backend":"local","isSameAsRecord":0,"isActiveModel":false})",
             R"({"backend":"local","modelName":3,"isSameAsRecord":false,"isActiveModel":false})",
         }) {
        EXPECT_EQ(HistoryRetranscriptionTarget::fromJson(QJsonDocument::fromJson(broken).object()),
                  std::nullopt)
            << broken;
    }
}

TEST(HistoryRetranscriptionTargetTests, EqualityAndHashTakeEveryField) {
    // Each variant below differs from this one in exactly one field, with an absent identifier
    // counted as different from "a".
    const HistoryRetranscriptionTarget base{
        .backend = local, .modelIdentifier = "a", .modelName = "A"};
    QList<HistoryRetranscriptionTarget> variants{base};
    variants.append({.backend = openAI, .modelIdentifier = "a", .modelName = "A"});
    variants.append({.backend = local, .modelIdentifier = "b", .modelName = "A"});
    variants.append({.backend = local, .modelName = "A"});
    variants.append({.backend = local, .modelIdentifier = "a", .modelName = "B"});
    variants.append(
        {.backend = local, .modelIdentifier = "a", .modelName = "A", .isSameAsRecord = true});
    variants.append(
        {.backend = local, .modelIdentifier = "a", .modelName = "A", .isActiveModel = true});
    const QSet<HistoryRetranscriptionTarget> distinct(variants.begin(), variants.end());
    // If equality skipped a field, the variant that differs only there would merge with the base
    // and the set would hold fewer than the seven targets in the list.
    EXPECT_EQ(distinct.size(), variants.size());
    // A separate copy must be found, which needs equal targets to have equal hashes.
    EXPECT_TRUE(distinct.contains(HistoryRetranscriptionTarget(base)));
}

TEST_F(HistoryRetranscriptionTargetPlannerTest, NothingToOfferGivesAnEmptyList) {
    // The arguments are the record's backend name, the record's model name, whether the platform
    // recognizer is available, the local models, the cloud providers and the identifier of the
    // active local model. The record alone adds no target, even though it names a backend and a
    // model.
    EXPECT_TRUE(Planner::targets("Whisper", "Base", false, {}, {}, std::nullopt).isEmpty());
}

TEST_F(HistoryRetranscriptionTargetPlannerTest, ThePlatformRecognizerIsNeverOfferedOnLinux) {
    // The planner does not look at the platform itself; this flag decides. Tests that pass true do
    // get the platform recognizer in their lists.
    const bool available = TranscriptionBackendRuntimeSupport::platformSpeechRecognizerAvailable();
    EXPECT_FALSE(available);
    // The record was itself made with "Apple Speech", which shows that a matching record does not
    // bring the recognizer back when the flag is false.
    const auto targets =
        Planner::targets("Apple Speech", std::nullopt, available, {{"ggml-base", "Base"}},
                         {CloudProvider::openAI}, std::nullopt);
    EXPECT_EQ(ids(targets),
              (QStringList{"local::ggml-base", "openAI::whisper-1", "openAI::gpt-4o-transcribe"}));
}

// The groups are the platform recognizer, the local models and then the cloud providers. Local
// models are sorted, so "Alpha" comes before "beta" although it was passed second, while a
// provider's models keep a fixed order. Groq is passed twice and listed twice, because the planner
// does not remove duplicate providers.
TEST_F(HistoryRetranscriptionTargetPlannerTest, GroupsComeInOrderWithEveryProviderModel) {
    const auto targets = Planner::targets(
        "Groq", "whisper-large-v3", true, {{"ggml-beta", "beta"}, {"ggml-alpha", "Alpha"}},
        {CloudProvider::openAI, CloudProvider::deepgram, CloudProvider::groq, CloudProvider::groq},
        std::nullopt);
    EXPECT_EQ(ids(targets), (QStringList{
                                "appleSpeech::default",
                                "local::ggml-alpha",
                                "local::ggml-beta",
                                "openAI::whisper-1",
                                "openAI::gpt-4o-transcribe",
                                "deepgram::nova-3",
                                "deepgram::nova-2",
                                "groq::whisper-large-v3-turbo",
                                "groq::whisper-large-v3",
                                "groq::whisper-large-v3-turbo",
                                "groq::whisper-large-v3",
                            }));
    // Only the record's own provider model is marked (each time it is listed).
    EXPECT_EQ(
        labels(targets).filter("same as original"),
        QStringList(2, QStringLiteral("Groq \u2022 whisper-large-v3 \u00B7 same as original")));
    // Index 3 is the first cloud target, after one platform and two local entries. Cloud targets
    // use the model's name as both identifier and name.
    EXPECT_EQ(targets[3],
              (HistoryRetranscriptionTarget{
                  .backend = openAI, .modelIdentifier = "whisper-1", .modelName = "whisper-1"}));
}

// The active model is found by identifier, not by name, and with exact case: "GGML-GAMMA" does not
// select "ggml-gamma", so nothing is marked and gamma stays in its sorted place at the end.
TEST_F(HistoryRetranscriptionTargetPlannerTest, LocalModelsPutTheActiveOneFirstThenSortByName) {
    const QList<Option> options{
        {"ggml-beta", "beta"}, {"ggml-alpha", "Alpha"}, {"ggml-gamma", "gamma"}};
    struct Case {
        const char* name;
        std::optional<QString> active;
        QStringList labels;
    };
    const Case cases[] = {
        {"gamma active",
         "ggml-gamma",
         {"Whisper \u2022 gamma \u00B7 current", "Whisper \u2022 Alpha", "Whisper \u2022 beta"}},
        {"none active",
         std::nullopt,
         {"Whisper \u2022 Alpha", "Whisper \u2022 beta", "Whisper \u2022 gamma"}},
        {"active id matches case-sensitively",
         "GGML-GAMMA",
         {"Whisper \u2022 Alpha", "Whisper \u2022 beta", "Whisper \u2022 gamma"}},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.name);
        // The record names OpenAI, so no local model can be marked as the original and the labels
        // show the effect of the active model alone.
        EXPECT_EQ(
            labels(Planner::targets("OpenAI", "whisper-1", false, options, {}, expected.active)),
            expected.labels);
    }
}

// "Base", "Base" and "base" compare as equal, so only a stable sort keeps them as given. Using the
// identifier to break ties would put "first" before "second" and fail here.
TEST_F(HistoryRetranscriptionTargetPlannerTest, EqualNamesKeepTheirInputOrder) {
    const QList<Option> options{
        {"second", "Base"}, {"first", "Base"}, {"third", "base"}, {"zeta", "Zeta"}, {"a", "alpha"}};
    EXPECT_EQ(
        ids(Planner::targets("", std::nullopt, false, options, {}, std::nullopt)),
        (QStringList{"local::a", "local::second", "local::first", "local::third", "local::zeta"}));
}

// The record's backend is compared by display name, so "whisper" matches the local backend
// although its raw value is "local". Models match when both are absent, or when both are present
// and equal apart from case. An empty name counts as present and so differs from an absent one.
TEST_F(HistoryRetranscriptionTargetPlannerTest, MatchingIgnoresCaseButNotAbsence) {
    struct Case {
        const char* name;
        QString backend;
        std::optional<QString> model;
        HistoryRetranscriptionBackend candidate;
        std::optional<QString> candidateModel;
        bool matches;
    };
    const Case cases[] = {
        {"platform recognizer without model", "Apple Speech", std::nullopt, appleSpeech,
         std::nullopt, true},
        {"platform recognizer in lower case", "apple speech", std::nullopt, appleSpeech,
         std::nullopt, true},
        {"empty model name is present", "Apple Speech", "", appleSpeech, std::nullopt, false},
        {"local model in other case", "whisper", "BASE", local, "Base", true},
        {"record without model", "Whisper", std::nullopt, local, "Base", false},
        {"other model", "Groq", "whisper-large-v3", groq, "whisper-large-v3-turbo", false},
        {"unknown backend", "Local (whisper.cpp)", "Base", local, "Base", false},
        {"other backend same model", "OpenAI", "Base", local, "Base", false},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(Planner::matchesRecord(expected.backend, expected.model, expected.candidate,
                                         expected.candidateModel),
                  expected.matches);
    }

    // The two marks are independent. Tiny is active and leads although "Base" sorts before it,
    // while the record's "BASE" marks the Base entry further down.
    const auto targets = Planner::targets(
        "whisper", "BASE", true, {{"ggml-tiny", "Tiny"}, {"ggml-base", "Base"}}, {}, "ggml-tiny");
    EXPECT_EQ(labels(targets), (QStringList{"Platform Recognizer (unavailable)",
                                            "Whisper \u2022 Tiny \u00B7 current",
                                            "Whisper \u2022 Base \u00B7 same as original"}));
    // The two calls from here on differ only in the record's model. An absent one matches the
    // platform recognizer, which has no model, and an empty one does not.
    EXPECT_EQ(labels(Planner::targets("Apple Speech", std::nullopt, true, {}, {}, std::nullopt)),
              (QStringList{"Platform Recognizer (unavailable) \u00B7 same as original"}));
    EXPECT_EQ(labels(Planner::targets("Apple Speech", "", true, {}, {}, std::nullopt)),
              (QStringList{"Platform Recognizer (unavailable)"}));
}

} // namespace
} // namespace velmora
