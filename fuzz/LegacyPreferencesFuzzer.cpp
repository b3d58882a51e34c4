// The preferences file of the product's earlier identity, imported at
// start. Every value it yields must be one the settings store keeps, and
// read back from the store's encoding as it was written.
#include "Support/FuzzCheck.h"
#include "VelmoraCore/Preferences/LegacyPropertyListReader.h"
#include "VelmoraCore/Preferences/UserDefaultsValueCodec.h"

#include <QJsonValue>

#include <cstddef>
#include <cstdint>
#include <optional>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<QVariantMap> values = LegacyPropertyListReader::parseDictionary(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!values) {
        return 0;
    }
    for (const QVariant& value : *values) {
        const std::optional<QVariant> kept = UserDefaultsValueCodec::normalized(value);
        fuzzCheck(kept.has_value(), "every value read is of a kind the store keeps");
        const QJsonValue encoded = UserDefaultsValueCodec::encode(*kept);
        const std::optional<QVariant> decoded = UserDefaultsValueCodec::decode(encoded);
        fuzzCheck(decoded && UserDefaultsValueCodec::encode(*decoded) == encoded,
                  "every value read survives the store's encoding");
    }
    return 0;
}
