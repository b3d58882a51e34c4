/*
 * Keeps preferences in memory, backed by one JSON file and by read-only suites that are searched
 * after the store's own values. Getters go through object, which takes the mutex and looks the key
 * up, and then convert by the stored type. Changes go through write or stringStoringIfAbsent:
 * under the mutex they update the map and rewrite the file, and after releasing it they emit
 * valueChanged. A damaged file is moved or copied aside on loading, and if that fails, saving is
 * switched off so the file stays as it was.
 */
#include "UserDefaultsStore.h"

#include "VelmoraCore/Preferences/UserDefaultsValueCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(storeLog, "com.dantrel.UserDefaultsStore")

const QString suiteExtension = QStringLiteral(".json");

QDateTime systemNow() {
    return QDateTime::currentDateTimeUtc();
}

// What a store file holds: the entries that decode, and the keys of those
// that do not.
struct StoreFileContents {
    QVariantMap values;
    QStringList malformedKeys;
};

// Reads a whole store file entry by entry; none when it cannot be read or is
// not one JSON object.
std::optional<StoreFileContents> readStoreFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Broken JSON or a root that is no object refuses the whole file, whereas an entry that does
    // not decode costs only that entry.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    StoreFileContents contents;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (std::optional<QVariant> value = UserDefaultsValueCodec::decode(it.value())) {
            contents.values.insert(it.key(), std::move(*value));
        } else {
            contents.malformedKeys.append(it.key());
        }
    }
    return contents;
}

void warnOfMalformedEntries(const StoreFileContents& contents) {
    for (const QString& key : contents.malformedKeys) {
        qCWarning(storeLog).noquote()
            << QStringLiteral("The preferences entry \"%1\" could not be read and was left out")
                   .arg(key);
    }
}

// NSString-style Boolean reading of a text: skip blanks, one sign and
// leading zeros, then Y, T or a digit 1-9 means true.
bool textMeansTrue(const QString& text) {
    // Traced: " +007" loses the blank, the sign and both zeros, and the 7 means true. "0" is used
    // up entirely and is false, "0.5" stops at the point and is false, "true" is true by its first
    // letter.
    qsizetype index = 0;
    while (index < text.size() && text.at(index).isSpace()) {
        ++index;
    }
    if (index < text.size() && (text.at(index) == u'+' || text.at(index) == u'-')) {
        ++index;
    }
    while (index < text.size() && text.at(index) == u'0') {
        ++index;
    }
    if (index == text.size()) {
        return false;
    }
    const QChar first = text.at(index);
    return first == u'Y' || first == u'y' || first == u'T' || first == u't' ||
           (first >= u'1' && first <= u'9');
}

// The store's string read of a raw value: texts, numbers and Booleans have
// one; data, dates, arrays and dictionaries do not.
std::optional<QString> stringForm(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return UserDefaultsValueCodec::description(value);
    default:
        return std::nullopt;
    }
}

// Drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2. NaN, infinities and values
// outside the qint64 range give 0, since casting them would be undefined.
qint64 truncatedToInteger(double value) {
    constexpr double lowest = static_cast<double>(std::numeric_limits<qint64>::min());
    // The largest qint64 has no exact double and rounds up to 2^63, one past the range, which is
    // why the check below uses >= for this bound.
    constexpr double highest = static_cast<double>(std::numeric_limits<qint64>::max());
    if (!std::isfinite(value) || value < lowest || value >= highest) {
        return 0;
    }
    return static_cast<qint64>(value);
}

} // namespace

UserDefaultsStore::UserDefaultsStore(QString filePath, Clock clock)
    : filePath_(std::move(filePath)), clock_(clock ? std::move(clock) : Clock(systemNow)) {
    load();
}

UserDefaultsStore::~UserDefaultsStore() = default;

std::shared_ptr<UserDefaultsStore> UserDefaultsStore::standard() {
    // A function-local static is initialised once even when several threads call at the same time,
    // so they all share one store and one mutex.
    static const std::shared_ptr<UserDefaultsStore> store =
        std::make_shared<UserDefaultsStore>(standardFilePath());
    return store;
}

QString UserDefaultsStore::standardFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Dantrel/com.dantrel.direct.json");
}

void UserDefaultsStore::load() {
    // A first start without a file is no error: the store begins empty and the file appears with
    // the first write.
    if (!QFileInfo::exists(filePath_)) {
        return;
    }
    std::optional<StoreFileContents> stored = readStoreFile(filePath_);
    // None means nothing was usable, so the file is moved away; with some malformed entries the
    // good ones stay in force and only a copy is put aside.
    if (!stored) {
        setAside();
        return;
    }
    values_ = std::move(stored->values);
    if (stored->malformedKeys.isEmpty()) {
        return;
    }
    warnOfMalformedEntries(*stored);
    keepCopyAside();
}

QString UserDefaultsStore::asideFilePath() const {
    const QString stamp = clock_().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = filePath_ + QStringLiteral(".corrupt-") + stamp;
    QString target = base;
    // An existing file is never chosen as the target: if the stamped name is taken, "-2" is tried,
    // then "-3" and so on.
    for (int suffix = 2; QFileInfo::exists(target); ++suffix) {
        target = base + QLatin1Char('-') + QString::number(suffix);
    }
    return target;
}

void UserDefaultsStore::setAside() {
    const QString target = asideFilePath();
    if (QFile::rename(filePath_, target)) {
        qCWarning(storeLog) << "The preferences file could not be read; it was set aside as"
                            << QFileInfo(target).fileName() << "and defaults are in force";
        return;
    }
    // From here on persistLocked returns at once; setters still change the values in memory and
    // still signal.
    persistenceEnabled_ = false;
    qCCritical(storeLog) << "The preferences file could not be read nor set aside; changes stay "
                            "in memory so that the file is not overwritten";
}

// Copies instead of renaming, because the entries that decoded remain in use. It saves without
// taking the mutex, which holds only because load runs inside the constructor, before another
// thread can reach the store.
void UserDefaultsStore::keepCopyAside() {
    const QString target = asideFilePath();
    if (QFile::copy(filePath_, target)) {
        qCInfo(storeLog) << "The preferences file as it was is kept as"
                         << QFileInfo(target).fileName();
        // The file now holds what was read, so the next start finds nothing
        // to set aside again.
        persistLocked();
        return;
    }
    persistenceEnabled_ = false;
    qCCritical(storeLog) << "The preferences file could not be copied aside; changes stay in "
                            "memory so that the file is not overwritten";
}

void UserDefaultsStore::addSuite(const QString& name) {
    // Suites lie beside the main file, so the suite "Velmora" is read from Velmora.json in the
    // same folder.
    const QString path = QFileInfo(filePath_).dir().filePath(name + suiteExtension);
    Suite suite{name, {}};
    if (QFileInfo::exists(path)) {
        if (std::optional<StoreFileContents> stored = readStoreFile(path)) {
            warnOfMalformedEntries(*stored);
            suite.values = std::move(stored->values);
        } else {
            qCWarning(storeLog) << "A preferences suite could not be read and is left out";
        }
    }
    // The file has been read before the lock is taken, so other threads do not wait for the disk.
    // A name added twice keeps the first suite and its values; a suite whose file is missing or
    // unreadable is still listed, but empty.
    const std::lock_guard lock(mutex_);
    const bool known = std::any_of(suites_.begin(), suites_.end(),
                                   [&](const Suite& existing) { return existing.name == name; });
    if (!known) {
        suites_.push_back(std::move(suite));
    }
}

QStringList UserDefaultsStore::suiteNames() const {
    const std::lock_guard lock(mutex_);
    QStringList names;
    for (const Suite& suite : suites_) {
        names.append(suite.name);
    }
    return names;
}

// The caller must hold mutex_. The store's own value hides a suite's, and an earlier suite hides a
// later one; an invalid QVariant means that none of them has the key.
QVariant UserDefaultsStore::objectLocked(const QString& key) const {
    if (const auto it = values_.constFind(key); it != values_.constEnd()) {
        return *it;
    }
    for (const Suite& suite : suites_) {
        if (const auto it = suite.values.constFind(key); it != suite.values.constEnd()) {
            return *it;
        }
    }
    return {};
}

QVariant UserDefaultsStore::object(const QString& key) const {
    const std::lock_guard lock(mutex_);
    return objectLocked(key);
}

bool UserDefaultsStore::boolean(const QString& key) const {
    const QVariant value = object(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
        return value.toLongLong() != 0;
    case QMetaType::Double:
        return value.toDouble() != 0.0;
    case QMetaType::QString:
        return textMeansTrue(value.toString());
    default:
        return false;
    }
}

std::optional<QString> UserDefaultsStore::string(const QString& key) const {
    return stringForm(object(key));
}

// Unlike number, this does not convert texts or Booleans, and it tells an absent key (none) from a
// stored 0.
std::optional<double> UserDefaultsStore::storedNumber(const QString& key) const {
    const QVariant value = object(key);
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

qint64 UserDefaultsStore::integer(const QString& key) const {
    const QVariant value = object(key);
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Double:
        return truncatedToInteger(value.toDouble());
    case QMetaType::QString: {
        bool isInteger = false;
        // The text must be a whole number: " 42 " gives 42, but "2.5" gives 0, although a stored
        // double 2.5 would give 2.
        const qint64 parsed = value.toString().trimmed().toLongLong(&isInteger);
        return isInteger ? parsed : 0;
    }
    default:
        return 0;
    }
}

double UserDefaultsStore::number(const QString& key) const {
    const QVariant value = object(key);
    switch (value.typeId()) {
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::LongLong:
        return static_cast<double>(value.toLongLong());
    case QMetaType::Bool:
        return value.toBool() ? 1.0 : 0.0;
    // Text that does not parse counts as 0.0, the same result as for an absent key.
    case QMetaType::QString: {
        bool isNumber = false;
        const double parsed = value.toString().trimmed().toDouble(&isNumber);
        return isNumber ? parsed : 0.0;
    }
    default:
        return 0.0;
    }
}

std::optional<QByteArray> UserDefaultsStore::data(const QString& key) const {
    const QVariant value = object(key);
    if (value.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    return value.toByteArray();
}

bool UserDefaultsStore::setObject(const QString& key, const QVariant& value) {
    // Normalising first brings the value into a form the store can hold; a refused value leaves
    // the old one in place, with no save and no signal.
    std::optional<QVariant> normalized = UserDefaultsValueCodec::normalized(value);
    if (!normalized) {
        qCWarning(storeLog) << "A value of type" << value.typeName()
                            << "cannot be stored and was ignored";
        return false;
    }
    write(key, std::move(normalized));
    return true;
}

void UserDefaultsStore::setBoolean(const QString& key, bool value) {
    write(key, QVariant(value));
}

void UserDefaultsStore::setInteger(const QString& key, qint64 value) {
    write(key, QVariant(value));
}

void UserDefaultsStore::setNumber(const QString& key, double value) {
    write(key, QVariant(value));
}

void UserDefaultsStore::setString(const QString& key, const QString& value) {
    write(key, QVariant(value));
}

void UserDefaultsStore::setData(const QString& key, const QByteArray& value) {
    write(key, QVariant(value));
}

void UserDefaultsStore::removeObject(const QString& key) {
    // Removes only the store's own value, so a suite's value for the key becomes visible again.
    write(key, std::nullopt);
}

QString UserDefaultsStore::stringStoringIfAbsent(const QString& key,
                                                 const std::function<QString()>& makeValue) {
    QString created;
    {
        // The lock spans the check, the creation and the insertion, so two threads asking at once
        // get the same string. makeValue runs under it, and other users of the store wait until it
        // returns.
        const std::lock_guard lock(mutex_);
        // A suite's value also counts as existing and is returned without being copied. A stored
        // value with no string form, such as data or an array, counts as absent and is
        // overwritten.
        if (std::optional<QString> existing = stringForm(objectLocked(key))) {
            return *existing;
        }
        created = makeValue();
        values_.insert(key, created);
        persistLocked();
    }
    Q_EMIT valueChanged(key);
    return created;
}

void UserDefaultsStore::write(const QString& key, std::optional<QVariant> value) {
    {
        const std::lock_guard lock(mutex_);
        if (value) {
            values_.insert(key, std::move(*value));
        } else {
            values_.remove(key);
        }
        persistLocked();
    }
    // Emitted after the lock is released, so a directly connected slot can read the store without
    // this call still holding mutex_. It is sent even if the value is unchanged or the save
    // failed.
    Q_EMIT valueChanged(key);
}

// Rewrites the whole file from values_ on each change; suite values are never written. The caller
// holds mutex_, apart from the call made during construction.
void UserDefaultsStore::persistLocked() const {
    if (!persistenceEnabled_) {
        return;
    }
    QJsonObject encoded;
    for (auto it = values_.begin(); it != values_.end(); ++it) {
        encoded.insert(it.key(), UserDefaultsValueCodec::encode(it.value()));
    }
    // QSaveFile does not create missing folders, so the path is made first.
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QSaveFile file(filePath_);
    // QSaveFile writes to a temporary file and replaces the real one only on commit, so a failure
    // in any of the three steps leaves the previous file intact. The new value stays in memory,
    // and the next change tries to save it again.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(encoded).toJson(QJsonDocument::Indented)) < 0 || !file.commit()) {
        qCWarning(storeLog) << "The preferences file could not be written:" << file.errorString();
    }
}

} // namespace velmora
