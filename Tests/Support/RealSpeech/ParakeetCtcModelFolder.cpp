/*
 * Finds a speech model's two places: checkpoint() reads a path from a JSON file in the test cache,
 * and folder() only builds a path, without checking that it exists.
 */
#include "ParakeetCtcModelFolder.h"

#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcModelVariant.h"
#include "Support/RealSpeech/RealSpeechCache.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace dantrel::test {

QString ParakeetCtcModelFolder::checkpoint() {
    QFile file(RealSpeechCache::folder() + QStringLiteral("/parakeet-ctc-hub-snapshots.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Broken JSON or a missing key also gives an empty string, as these accessors fall back to
    // empty values.
    return QJsonDocument::fromJson(file.readAll())
        .object()
        .value(QStringLiteral("nvidia/parakeet-ctc-0.6b"))
        .toString();
}

std::filesystem::path ParakeetCtcModelFolder::folder() {
    return std::filesystem::path(RealSpeechCache::parakeetModelsRoot().toStdString()) /
           kestrune::cacheFolderName(kestrune::CtcModelVariant::ctc06b);
}

} // namespace dantrel::test
