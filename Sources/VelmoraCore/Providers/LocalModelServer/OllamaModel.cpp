/*
 * Turns one entry of the server's model listing into a value and back to JSON, and formats its
 * byte size for display; both JSON directions use the same four member names, so fromJson accepts
 * what toJson writes.
 */
#include "OllamaModel.h"

#include "VelmoraCore/Support/JsonMemberReader.h"

namespace velmora {
namespace {

constexpr double bytesPerGigabyte = 1024.0 * 1024.0 * 1024.0;
constexpr double bytesPerMegabyte = 1024.0 * 1024.0;

} // namespace

QString OllamaModel::sizeDescription() const {
    const double gigabytes = static_cast<double>(size) / bytesPerGigabyte;
    // The unit is chosen before rounding: 1610612736 bytes give 1.5 and read "1.5 GB", while one
    // byte under a gigabyte falls through and reads "1024 MB".
    if (gigabytes >= 1.0) {
        return QString::asprintf("%.1f GB", gigabytes);
    }
    return QString::asprintf("%.0f MB", static_cast<double>(size) / bytesPerMegabyte);
}

QJsonObject OllamaModel::toJson() const {
    return {
        {QStringLiteral("name"), name},
        {QStringLiteral("size"), size},
        {QStringLiteral("modified_at"), modifiedAt},
        {QStringLiteral("digest"), digest},
    };
}

OllamaModel OllamaModel::fromJson(const QJsonValue& value, const QString& path) {
    using namespace JsonMemberReader;
    const QJsonObject object = requireObject(value, path);
    return {
        .name = requiredString(object, path, QStringLiteral("name")),
        .size = requiredInteger(object, path, QStringLiteral("size")),
        .modifiedAt = requiredString(object, path, QStringLiteral("modified_at")),
        .digest = requiredString(object, path, QStringLiteral("digest")),
    };
}

} // namespace velmora
