/*
 * Runs one statement directly on SQLite's C interface. The constructor prepares it and binds the
 * values, next() steps to a row, and the column functions read the row it stands on, so they need
 * a next() that returned true. The connection is borrowed and must stay open meanwhile.
 */
#include "SqliteStatementReader.h"

#include "VelmoraCore/Support/PlatformError.h"

#include <sqlite3.h>

namespace velmora {

namespace {

const QString errorDomain = QStringLiteral("SQLite");
const QString preparing = QStringLiteral("Unable to execute statement");

} // namespace

void SqliteStatementReader::StatementFinalizer::operator()(sqlite3_stmt* statement) const noexcept {
    sqlite3_finalize(statement);
}

SqliteStatementReader::SqliteStatementReader(sqlite3* connection, const QString& statement,
                                             const QVariantList& values)
    : connection_(connection) {
    sqlite3_stmt* prepared = nullptr;
    // The length is in bytes: a statement of 8 UTF-16 units passes 16.
    const int result =
        sqlite3_prepare16_v3(connection_, statement.utf16(),
                             int(statement.size() * sizeof(char16_t)), 0, &prepared, nullptr);
    // Taken over before the check, so the statement has an owner on every path; after a failed
    // prepare it is null.
    statement_.reset(prepared);
    if (result != SQLITE_OK) {
        throwLastError(preparing);
    }
    for (int index = 0; index < values.size(); ++index) {
        // SQLite numbers parameters from 1, so values[0] goes to parameter 1; result columns count
        // from 0.
        bind(index + 1, values[index]);
    }
}

void SqliteStatementReader::bind(int index, const QVariant& value) {
    int result = SQLITE_OK;
    if (value.isNull()) {
        result = sqlite3_bind_null(statement_.get(), index);
    } else {
        switch (value.typeId()) {
        case QMetaType::QString: {
            const QString text = value.toString();
            // SQLITE_TRANSIENT makes SQLite copy the data during the call, as text dies at the end
            // of this case.
            result = sqlite3_bind_text16(statement_.get(), index, text.utf16(),
                                         int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            result = sqlite3_bind_blob64(statement_.get(), index, bytes.constData(),
                                         sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            result = sqlite3_bind_double(statement_.get(), index, value.toDouble());
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            result = sqlite3_bind_int64(statement_.get(), index, value.toLongLong());
            break;
        default:
            // Other types are refused rather than turned into text; this code is raised here, not
            // by SQLite.
            throw PlatformError(errorDomain, SQLITE_MISMATCH,
                                QStringLiteral("A value of type %1 cannot be bound")
                                    .arg(QLatin1String(value.typeName())));
        }
    }
    if (result != SQLITE_OK) {
        throwLastError(preparing);
    }
}

bool SqliteStatementReader::next() {
    const int result = sqlite3_step(statement_.get());
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    throwLastError(QStringLiteral("Unable to fetch row"));
}

bool SqliteStatementReader::isNull(int column) const {
    // Ask before reading the column as another type: SQLite leaves the reported type undefined
    // after a conversion.
    return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

QString SqliteStatementReader::text(int column) const {
    // SQLite keeps text as UTF-8; Qt decodes it faster than SQLite converts
    // it to UTF-16. The text pointer must be taken before its length.
    const auto* characters =
        reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
    // NULL becomes a null QString; empty text still has a pointer and becomes an empty, non-null
    // one.
    if (characters == nullptr) {
        return QString();
    }
    return QString::fromUtf8(characters, sqlite3_column_bytes(statement_.get(), column));
}

double SqliteStatementReader::real(int column) const {
    // NULL reads as 0.0 here and as 0 in integer(); isNull() tells it from a stored zero.
    return sqlite3_column_double(statement_.get(), column);
}

qint64 SqliteStatementReader::integer(int column) const {
    return sqlite3_column_int64(statement_.get(), column);
}

QByteArray SqliteStatementReader::bytes(int column) const {
    // The blob pointer must be taken before its length.
    const auto* data = static_cast<const char*>(sqlite3_column_blob(statement_.get(), column));
    // SQLite returns no pointer for a zero-length blob either, so it reads the same as NULL.
    if (data == nullptr) {
        return QByteArray();
    }
    // Copied, because SQLite's buffer does not outlast the next step.
    return QByteArray(data, sqlite3_column_bytes(statement_.get(), column));
}

// SQLite's message, then what was being done, as QtSql words its errors.
void SqliteStatementReader::throwLastError(const QString& action) const {
    // Both calls describe the connection's latest failure, so nothing else may use the connection
    // between the failing call and this.
    throw PlatformError(errorDomain, sqlite3_errcode(connection_),
                        QString::fromUtf8(sqlite3_errmsg(connection_)) + u' ' + action);
}

} // namespace velmora
