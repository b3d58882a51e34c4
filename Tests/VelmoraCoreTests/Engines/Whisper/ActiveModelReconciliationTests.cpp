/*
 * Checks which Whisper model becomes active once the chosen one is compared with the files on
 * disk. Each case hands resolve the active id, the downloaded models, the ids still downloading
 * and a machine profile, and expects keep, clear or select. The helpers build those inputs from
 * catalogue entries, so profiles and accuracy ratings come from the real catalogue.
 */
#include "VelmoraCore/Engines/Whisper/ActiveModelReconciliation.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace velmora {
namespace {

using ActiveModelReconciliation::Outcome;

// Each id must exist in the catalogue, because the lookup result is dereferenced without a check.
// The order of the ids is kept, which matters when two models rate equally.
QList<WhisperModel> models(std::initializer_list<const char*> ids) {
    QList<WhisperModel> list;
    for (const char* id : ids) {
        list.append(*WhisperModelCatalog::model(QString::fromLatin1(id)));
    }
    return list;
}

Outcome selecting(const char* id) {
    return Outcome::select(*WhisperModelCatalog::model(QString::fromLatin1(id)));
}

// Only the memory size varies between cases; the chip type and CPU count stay fixed so that they
// can't explain a different outcome.
SystemCapabilityProfile machineWith(qint64 memoryGB) {
    return {.isAppleSilicon = true, .memoryGB = memoryGB, .logicalCPUCount = 8};
}

TEST(ActiveModelReconciliationTest, DecidesForEachActiveModelAndSetOfFiles) {
    struct Case {
        const char* name;
        // An id and not a model, so a case can name one that no profile lists, such as
        // "ggml-custom". nullopt means that no model was active.
        std::optional<QString> active;
        QList<WhisperModel> downloaded;
        QSet<QString> inFlight;
        qint64 memoryGB;
        Outcome expected;
    };
    // An active model is kept if it is downloaded or itself in flight; otherwise a replacement is
    // sought among the downloaded files, first in its profile and then by accuracy. With
    // "ggml-medium" gone, "ggml-large-v3-turbo" wins through the profile, but with only tiny and
    // small on disk the choice falls to small. Without an active model, memory picks the profile
    // to try first. Having no files clears an active model, yet keeps the state when none was
    // active.
    const Case cases[] = {
        {"active model is downloaded",
         "ggml-small",
         models({"ggml-small", "ggml-medium"}),
         {},
         8,
         Outcome::keep()},
        {"active model is still downloading",
         "ggml-medium",
         {},
         {"ggml-medium"},
         8,
         Outcome::keep()},
        {"active model is gone and nothing is downloaded",
         "ggml-medium",
         {},
         {},
         8,
         Outcome::clear()},
        {"another model downloading does not save it",
         "ggml-medium",
         {},
         {"ggml-small"},
         8,
         Outcome::clear()},
        {"its profile has a downloaded model",
         "ggml-medium",
         models({"ggml-small", "ggml-large-v3-turbo"}),
         {},
         8,
         selecting("ggml-large-v3-turbo")},
        {"its profile has none: the most accurate",
         "ggml-medium",
         models({"ggml-tiny", "ggml-small"}),
         {},
         8,
         selecting("ggml-small")},
        {"no profile lists it: the most accurate",
         "ggml-custom",
         models({"ggml-base", "ggml-base.en"}),
         {},
         8,
         selecting("ggml-base.en")},
        {"no active model, 8 GB: the balanced profile's order wins",
         std::nullopt,
         models({"ggml-small", "ggml-small.en"}),
         {},
         8,
         selecting("ggml-small")},
        {"no active model, below 8 GB: base lies in balanced too",
         std::nullopt,
         models({"ggml-tiny", "ggml-base.en", "ggml-small"}),
         {},
         4,
         selecting("ggml-small")},
        {"no active model, 16 GB, accurate profile empty: the most accurate",
         std::nullopt,
         models({"ggml-tiny", "ggml-small"}),
         {},
         16,
         selecting("ggml-small")},
        {"no active model, 16 GB: the accurate profile's first",
         std::nullopt,
         models({"ggml-small.en", "ggml-medium", "ggml-large-v3-turbo"}),
         {},
         16,
         selecting("ggml-large-v3-turbo")},
        {"no active model and nothing downloaded",
         std::nullopt,
         {},
         {"ggml-small"},
         16,
         Outcome::keep()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ActiveModelReconciliation::resolve(c.active, c.downloaded, c.inFlight,
                                                     machineWith(c.memoryGB)),
                  c.expected);
    }
}

// A tie in accuracy must be settled by position in the downloaded list, so the same two models are
// tried in both orders.
TEST(ActiveModelReconciliationTest, EqualAccuracyKeepsTheEarlierModel) {
    WhisperModel first = *WhisperModelCatalog::model(QStringLiteral("ggml-tiny"));
    WhisperModel second = *WhisperModelCatalog::model(QStringLiteral("ggml-tiny.en"));
    // Forces the tie, so the test doesn't depend on how the catalogue rates the two models.
    second.accuracyRating = first.accuracyRating;

    // The active model is neither downloaded nor in flight, so one of the two must replace it. A
    // search that let an equal rating displace the best so far would return second here.
    EXPECT_EQ(ActiveModelReconciliation::resolve(QStringLiteral("ggml-large-v3"), {first, second},
                                                 {}, machineWith(8)),
              Outcome::select(first));
    EXPECT_EQ(ActiveModelReconciliation::resolve(QStringLiteral("ggml-large-v3"), {second, first},
                                                 {}, machineWith(8)),
              Outcome::select(second));
}

} // namespace
} // namespace velmora
