#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <QString>

#include <stdexcept>

namespace velmora {

// The cases of JsonReadError.
enum class JsonReadErrorCase {
    notJson,
    missingValue, // payload: the member's path
    wrongType,    // payload: the member's path
};

// A server's reply that does not read as the JSON it should be: no JSON at
// all, a required member missing, or a member of the wrong type. The
// description names at most the member (a document that is no object is
// described like one that is no JSON), never what the reply held. what()
// returns it in UTF-8.
class JsonReadError : public kestrune::CaseError<JsonReadErrorCase> {
public:
    using Case = JsonReadErrorCase;

    static JsonReadError notJson();
    static JsonReadError missingValue(const QString& path);
    static JsonReadError wrongType(const QString& path);

    const QString& path() const noexcept { return path_; }
    QString description() const { return describe(errorCase(), path_); }

    bool operator==(const JsonReadError& other) const {
        return errorCase() == other.errorCase() && path_ == other.path_;
    }

private:
    JsonReadError(Case errorCase, QString path);

    static QString describe(Case errorCase, const QString& path);

    QString path_;
};

} // namespace velmora
