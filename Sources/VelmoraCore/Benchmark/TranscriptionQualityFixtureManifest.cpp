/*
 * Converts a fixture manifest to and from JSON and works out where its audio and reference files
 * lie. toJson and fromJson spell the same key names separately, so a key changed in one must be
 * changed in the other. For paths, resolvedPaths takes the manifest's folder, resolved decides
 * whether the folder applies, and standardized then removes the dot components by text alone.
 */
#include "TranscriptionQualityFixtureManifest.h"

#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmarkJson.h"
#include "VelmoraCore/Support/JsonMemberReader.h"

#include <vector>

namespace velmora {

namespace Json = TranscriptionQualityBenchmarkJson;

namespace {

// A leading slash alone decides that the text is absolute and the folder is ignored. With folder
// "/f/m", "../a.wav" becomes "/f/a.wav", while "/x/a.wav" stays as it is.
std::filesystem::path resolved(const std::filesystem::path& folder, const QString& text) {
    const std::string path = text.toStdString();
    if (text.startsWith(u'/')) {
        return TranscriptionQualityFixtureManifest::standardized(path);
    }
    return TranscriptionQualityFixtureManifest::standardized(folder / path);
}

} // namespace

// Uses components as a stack: names are pushed, and ".." pops the last one where it can. Symbolic
// links are not followed, so the result may differ from what the file system would give. A path
// that cancels out, such as "a/..", gives an empty path.
std::filesystem::path
TranscriptionQualityFixtureManifest::standardized(const std::filesystem::path& path) {
    std::vector<std::filesystem::path> components;
    for (const std::filesystem::path& component : path) {
        if (component == ".") {
            continue;
        }
        if (component == "..") {
            // Only an ordinary name can be cancelled. The root and an earlier ".." must stay, or
            // "../../a" would shrink to "a".
            if (!components.empty() && components.back() != "/" && components.back() != "..") {
                components.pop_back();
                continue;
            }
            // Nothing lies above the root, so the ".." is dropped: "/../a" gives "/a".
            if (!components.empty() && components.back() == "/") {
                continue;
            }
        }
        // A ".." that gets this far has no name before it to cancel, so it is kept and the path
        // stays relative to the same place.
        components.push_back(component);
    }
    std::filesystem::path result;
    for (const std::filesystem::path& component : components) {
        result /= component;
    }
    return result;
}

TranscriptionQualityFixtureResolvedPaths
TranscriptionQualityFixtureManifest::resolvedPaths(const std::filesystem::path& manifestURL) const {
    // For a manifest given as a bare file name the folder is empty, and relative entries then stay
    // relative.
    const std::filesystem::path folder = manifestURL.parent_path();
    return TranscriptionQualityFixtureResolvedPaths{resolved(folder, audioPath),
                                                    resolved(folder, referencePath)};
}

QJsonObject TranscriptionQualityFixtureManifest::toJson() const {
    QJsonArray anchors;
    for (const TranscriptionQualityAnchor& anchor : requiredAnchors) {
        anchors.append(anchor.toJson());
    }
    // JSON has no form for NaN or infinity, which is why the duration is checked before it is
    // stored.
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("audioPath"), audioPath},
        {QStringLiteral("referencePath"), referencePath},
        {QStringLiteral("durationSeconds"),
         Json::finiteNumber(durationSeconds, QStringLiteral("durationSeconds"))},
        {QStringLiteral("tags"), Json::stringArray(tags)},
        {QStringLiteral("domainTerms"), Json::stringArray(domainTerms)},
        {QStringLiteral("requiredAnchors"), anchors},
        {QStringLiteral("forbiddenAnchors"), Json::stringArray(forbiddenAnchors)},
        {QStringLiteral("knownHazards"), Json::stringArray(knownHazards)},
    };
    Json::insertOptional(object, QStringLiteral("language"), language);
    // An absent source leaves no key behind, and fromJson reads a missing key back as absent.
    if (source) {
        object.insert(QStringLiteral("source"), source->toJson());
    }
    return object;
}

TranscriptionQualityFixtureManifest
TranscriptionQualityFixtureManifest::fromJson(const QJsonObject& object) {
    using namespace JsonMemberReader;
    const QString path;
    // Filled locally and returned only at the end, so an exception from any member leaves the
    // caller without a half-read manifest.
    TranscriptionQualityFixtureManifest manifest;
    manifest.id = requiredString(object, path, QStringLiteral("id"));
    manifest.audioPath = requiredString(object, path, QStringLiteral("audioPath"));
    manifest.referencePath = requiredString(object, path, QStringLiteral("referencePath"));
    manifest.durationSeconds = requiredNumber(object, path, QStringLiteral("durationSeconds"));
    manifest.tags = Json::requiredStringList(object, path, QStringLiteral("tags"));
    manifest.language = optionalString(object, path, QStringLiteral("language"));
    manifest.domainTerms = Json::requiredStringList(object, path, QStringLiteral("domainTerms"));
    const QString anchorsKey = QStringLiteral("requiredAnchors");
    const QJsonArray anchors = requiredArray(object, path, anchorsKey);
    // The path passed down carries the array's key and the index, so an error can point to the
    // single anchor at fault. Order and duplicates are kept.
    for (qsizetype index = 0; index < anchors.size(); ++index) {
        manifest.requiredAnchors.append(TranscriptionQualityAnchor::fromJson(
            anchors.at(index), elementPath(memberPath(path, anchorsKey), index)));
    }
    manifest.forbiddenAnchors =
        Json::requiredStringList(object, path, QStringLiteral("forbiddenAnchors"));
    manifest.knownHazards = Json::requiredStringList(object, path, QStringLiteral("knownHazards"));
    const QString sourceKey = QStringLiteral("source");
    const QJsonValue source = object.value(sourceKey);
    // A missing key reads as undefined, which differs from an explicit null, so both are tested.
    // Any other value goes to the source's own fromJson, which requires an object.
    if (!source.isUndefined() && !source.isNull()) {
        manifest.source = TranscriptionQualityFixtureSource::fromJson(source, sourceKey);
    }
    return manifest;
}

} // namespace velmora
