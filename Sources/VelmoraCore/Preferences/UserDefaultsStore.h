#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace velmora {

// The flat key-value store that holds every user setting, kept in one JSON
// file that remembers each value's kind (see UserDefaultsValueCodec).
//
// The whole store lives in memory; every write replaces the file atomically
// before it returns. Reads look in the store's own values first, then in each
// added suite in the order the suites were added; writes always go to the
// store's own values. Safe to use from any thread.
//
// A file that cannot be read or is not JSON is renamed aside with a
// timestamp ("<file>.corrupt-20240501T093000Z") and the store starts empty,
// so the broken file is kept for inspection and nothing else is touched. A
// file whose entries are JSON but some malformed loses only those entries
// (one warning names each key): the file as it was is copied aside under the
// same kind of name, and the store keeps every other entry.
class UserDefaultsStore final : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // Opens the store kept in the file at filePath (created on the first
    // write). clock stamps the name of a set-aside file.
    explicit UserDefaultsStore(QString filePath, Clock clock = {});
    ~UserDefaultsStore() override;

    // The application's own store, opened on first use at standardFilePath().
    static std::shared_ptr<UserDefaultsStore> standard();
    // $XDG_CONFIG_HOME/Dantrel/com.dantrel.direct.json
    static QString standardFilePath();

    const QString& filePath() const { return filePath_; }

    // Adds a read-only layer: the store file "<name>.json" in this store's
    // folder, read now. Adding a name twice has no effect.
    void addSuite(const QString& name);
    QStringList suiteNames() const;

    // The raw value under key, or an invalid QVariant when no layer holds it.
    QVariant object(const QString& key) const;
    // The store's Boolean read: a Boolean as stored, a number is true when
    // not zero, a text is true when it starts (after blanks, a sign and
    // zeros) with Y, T or a digit 1-9; false otherwise and when absent.
    bool boolean(const QString& key) const;
    // A text as stored; a number or Boolean as its plain text; otherwise none.
    std::optional<QString> string(const QString& key) const;
    // An integer as stored, a double truncated, a Boolean as 0 or 1, a text
    // that holds an integer as that integer; 0 otherwise.
    qint64 integer(const QString& key) const;
    // A number as stored, a Boolean as 0 or 1, a text that holds a number as
    // that number; 0 otherwise.
    double number(const QString& key) const;
    // A value stored as a number (integer or double); none for any other
    // kind and when absent.
    std::optional<double> storedNumber(const QString& key) const;
    // Data as stored; none for any other kind.
    std::optional<QByteArray> data(const QString& key) const;

    // Stores value under key. Returns false (and stores nothing) when the
    // value is not of a kind the store keeps.
    bool setObject(const QString& key, const QVariant& value);
    void setBoolean(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setNumber(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setData(const QString& key, const QByteArray& value);
    void removeObject(const QString& key);

    // The string read of key; when it gives none, stores makeValue()'s text
    // under key and returns it. Atomic: concurrent callers all get the same
    // text.
    QString stringStoringIfAbsent(const QString& key, const std::function<QString()>& makeValue);

Q_SIGNALS:
    // Emitted once for every write or removal of key, from the writing
    // thread, also when the value did not change.
    void valueChanged(const QString& key);

private:
    struct Suite {
        QString name;
        QVariantMap values;
    };

    QVariant objectLocked(const QString& key) const;
    void write(const QString& key, std::optional<QVariant> value);
    void load();
    // "<file>.corrupt-<UTC time>", with "-2", "-3", ... when taken.
    QString asideFilePath() const;
    void setAside();
    void keepCopyAside();
    void persistLocked() const;

    const QString filePath_;
    const Clock clock_;
    mutable std::mutex mutex_;
    QVariantMap values_;
    std::vector<Suite> suites_;
    // False when a broken file could not be moved aside: the store then
    // keeps its values in memory rather than overwrite that file.
    bool persistenceEnabled_ = true;
};

} // namespace velmora
