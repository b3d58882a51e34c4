// The settings file, as the store finds it at start. Whatever the store
// keeps of it must survive the store's own write: a second store over the
// written file reads every value the first one read.
#include "Support/FuzzCheck.h"
#include "Support/FuzzScratchFile.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Preferences/UserDefaultsValueCodec.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

using namespace velmora;

namespace {

const QString probeKey = QStringLiteral("fuzz.probe");

// The stores get a clock that stands still, so an input gives the same result whenever it is
// replayed.
QDateTime fixedClock() {
    return QDateTime::fromSecsSinceEpoch(1714555800, Qt::UTC);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One folder serves the whole process; write empties it before each input, so nothing carries
    // over from the last one.
    static const FuzzScratchFile file("com.dantrel.direct.json");
    file.write(data, size);
    const QString path = QString::fromStdString(file.path().string());
    // The keys come from a separate parse by Qt. Input that is not a JSON object yields none, and
    // then only the opening, the probe's write and the reopening are exercised.
    const QStringList keys = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data),
                                                                static_cast<qsizetype>(size)))
                                 .object()
                                 .keys();

    QVariantMap read;
    {
        UserDefaultsStore store(path, fixedClock);
        for (const QString& key : keys) {
            // Only this untyped value is compared later; the typed getters after it are called to
            // run their conversions on whatever the key holds.
            const QVariant value = store.object(key);
            store.boolean(key);
            store.string(key);
            store.integer(key);
            store.number(key);
            store.data(key);
            if (value.isValid()) {
                read.insert(key, value);
            }
        }
        // Setting a value gives the store something to write even when the input holds no keys.
        // The block then ends the first store before the second opens the same path.
        store.setString(probeKey, QStringLiteral("written"));
    }
    UserDefaultsStore reopened(path, fixedClock);
    for (auto entry = read.cbegin(); entry != read.cend(); ++entry) {
        // The input may hold the probe's key itself, and its value was replaced above.
        if (entry.key() == probeKey) {
            continue;
        }
        fuzzCheck(UserDefaultsValueCodec::encode(reopened.object(entry.key())) ==
                      UserDefaultsValueCodec::encode(entry.value()),
                  "every value the store read reads back the same after its write");
    }
    return 0;
}
