/*
 * Holds the table of models and picks from it by id, as a first-run starter, or by a size budget
 * derived from the machine's memory. The shorter overloads fill in the current machine or the
 * whole table and pass on to the one that holds the rule. recommendedFirstModel uses that same
 * rule on a list already cut to the starter's size. The pickers return copies, while allModels
 * hands out a reference to the one shared table.
 */
#include "WhisperModelCatalog.h"

namespace velmora::WhisperModelCatalog {

namespace {

// File name and URL both derive from the id, so they cannot drift apart: "ggml-tiny" gives
// "ggml-tiny.bin", and the URL ends in that name.
WhisperModel entry(const QString& id, const QString& displayName, qint64 sizeBytes,
                   bool isEnglishOnly, double speedRating, double accuracyRating) {
    const QString fileName = id + QStringLiteral(".bin");
    return {
        .id = id,
        .name = fileName,
        .displayName = displayName,
        .sizeBytes = sizeBytes,
        .isEnglishOnly = isEnglishOnly,
        .speedRating = speedRating,
        .accuracyRating = accuracyRating,
        .downloadURL = downloadURL(fileName),
    };
}

std::optional<QUrl> parsedURL(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

} // namespace

QString huggingFaceBase() {
    return QStringLiteral("https://huggingface.co/ggerganov/whisper.cpp/resolve/main");
}

const QList<WhisperModel>& allModels() {
    // Built once, on the first call, and alive until the program ends, so references to it stay
    // valid. Nothing that entry() calls may call allModels(), since that would re-enter this
    // initialisation.
    static const QList<WhisperModel> models{
        entry(QStringLiteral("ggml-tiny"), QStringLiteral("Tiny"), 75'000'000, false, 0.95, 0.55),
        entry(QStringLiteral("ggml-tiny.en"), QStringLiteral("Tiny (English)"), 75'000'000, true,
              0.95, 0.60),
        entry(QStringLiteral("ggml-base"), QStringLiteral("Base"), 142'000'000, false, 0.85, 0.70),
        entry(QStringLiteral("ggml-base.en"), QStringLiteral("Base (English)"), 142'000'000, true,
              0.85, 0.75),
        entry(QStringLiteral("ggml-small"), QStringLiteral("Small"), 466'000'000, false, 0.70,
              0.82),
        entry(QStringLiteral("ggml-small.en"), QStringLiteral("Small (English)"), 466'000'000, true,
              0.70, 0.85),
        entry(QStringLiteral("ggml-medium"), QStringLiteral("Medium"), 1'500'000'000, false, 0.45,
              0.90),
        entry(QStringLiteral("ggml-large-v3-turbo"), QStringLiteral("Large V3 Turbo"),
              1'500'000'000, false, 0.75, 0.95),
        entry(QStringLiteral("ggml-large-v3-turbo-q5_0"), QStringLiteral("Large V3 Turbo (Q5)"),
              547'000'000, false, 0.75, 0.93),
        entry(QStringLiteral("ggml-large-v3"), QStringLiteral("Large V3"), 2'900'000'000, false,
              0.30, 0.98),
    };
    return models;
}

std::optional<WhisperModel> model(const QString& id) {
    for (const auto& candidate : allModels()) {
        if (candidate.id == id) {
            return candidate;
        }
    }
    return std::nullopt;
}

WhisperModel firstRunStarterModel() {
    return firstRunStarterModel(allModels());
}

WhisperModel firstRunStarterModel(const QList<WhisperModel>& models) {
    if (models.isEmpty()) {
        // qFatal does not return, which keeps first() below from running on an empty list.
        qFatal("WhisperModelCatalog requires at least one available model");
    }
    for (const auto& candidate : models) {
        if (candidate.id == QLatin1String("ggml-small")) {
            return candidate;
        }
    }
    return models.first();
}

WhisperModel recommendedFirstModel() {
    return recommendedFirstModel(SystemCapabilityProfile::current());
}

WhisperModel recommendedFirstModel(const SystemCapabilityProfile& profile) {
    const WhisperModel starter = firstRunStarterModel();
    QList<WhisperModel> noLargerThanStarter;
    for (const auto& candidate : allModels()) {
        // The comparison lets the starter itself in, so the list is never empty. With 4 GB of
        // memory the budget is 200 MB and Base (142 MB) wins over Tiny; with 8 GB or more the
        // starter, Small, wins.
        if (candidate.sizeBytes <= starter.sizeBytes) {
            noLargerThanStarter.append(candidate);
        }
    }
    return preferredUpgradeModel(profile, noLargerThanStarter);
}

QString nameWithSize(const WhisperModel& model) {
    return model.displayName + QStringLiteral(" (") + model.sizeDescription() + QStringLiteral(")");
}

WhisperModel preferredUpgradeModel() {
    return preferredUpgradeModel(allModels());
}

WhisperModel preferredUpgradeModel(const QList<WhisperModel>& models) {
    return preferredUpgradeModel(SystemCapabilityProfile::current(), models);
}

qint64 upgradeSizeBudget(qint64 memoryGB) {
    // Tested from the largest down with inclusive bounds: 16 gives 1.8 GB, 15 gives 700 MB. Over
    // the whole catalogue the rule then picks Large V3 at 32, Large V3 Turbo at 16, its Q5 variant
    // at 8 and Base below that.
    if (memoryGB >= 32) {
        return 3'500'000'000;
    }
    if (memoryGB >= 16) {
        return 1'800'000'000;
    }
    if (memoryGB >= 8) {
        return 700'000'000;
    }
    return 200'000'000;
}

WhisperModel preferredUpgradeModel(const SystemCapabilityProfile& profile,
                                   const QList<WhisperModel>& models) {
    QList<WhisperModel> candidates;
    for (const auto& candidate : models) {
        if (!candidate.isEnglishOnly) {
            candidates.append(candidate);
        }
    }
    if (candidates.isEmpty()) {
        candidates = models;
    }

    const qint64 budget = upgradeSizeBudget(profile.memoryGB);
    QList<WhisperModel> affordable;
    for (const auto& candidate : candidates) {
        if (candidate.sizeBytes <= budget) {
            affordable.append(candidate);
        }
    }
    // With nothing in budget, accuracy alone decides: for Small and Medium under a 200 MB budget
    // the result is Medium, not the smaller file.
    if (affordable.isEmpty()) {
        affordable = candidates;
    }

    // Reached only when models itself is empty, because both fallbacks above refill from it. It
    // must come before first() below.
    if (affordable.isEmpty()) {
        return firstRunStarterModel(models);
    }
    WhisperModel best = affordable.first();
    for (const auto& candidate : affordable) {
        // Both comparisons are strict, so on a full tie the earlier entry stays.
        if (candidate.accuracyRating > best.accuracyRating ||
            (candidate.accuracyRating == best.accuracyRating &&
             candidate.sizeBytes < best.sizeBytes)) {
            best = candidate;
        }
    }
    return best;
}

QUrl downloadURL(const QString& fileName) {
    return downloadURL(fileName, huggingFaceBase());
}

QUrl downloadURL(const QString& fileName, const QString& base) {
    const QString prefix = base + QStringLiteral("/");
    // The name is tried unchanged first, because encoding would turn an existing "%20" into
    // "%2520".
    if (const auto url = parsedURL(prefix + fileName)) {
        return *url;
    }
    // What a URL path may hold besides the unreserved characters.
    const QString encoded =
        QString::fromLatin1(QUrl::toPercentEncoding(fileName, "!$&'()*+,;=:@/"));
    // Slashes survive the encoding, so a name with a subfolder keeps its path.
    if (const auto url = parsedURL(prefix + encoded)) {
        return *url;
    }
    return QUrl(base);
}

} // namespace velmora::WhisperModelCatalog
