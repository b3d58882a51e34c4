/*
 * Builds each error from a case and a path, and words both what() and description() through one
 * function so that they agree.
 */
#include "JsonReadError.h"

#include <utility>

namespace velmora {

// The base is initialised before path_, so describe reads the path before it is moved from.
JsonReadError::JsonReadError(Case errorCase, QString path)
    : CaseError(errorCase, describe(errorCase, path).toStdString()), path_(std::move(path)) {}

JsonReadError JsonReadError::notJson() {
    return JsonReadError(Case::notJson, {});
}

JsonReadError JsonReadError::missingValue(const QString& path) {
    return JsonReadError(Case::missingValue, path);
}

JsonReadError JsonReadError::wrongType(const QString& path) {
    return JsonReadError(Case::wrongType, path);
}

QString JsonReadError::describe(Case errorCase, const QString& path) {
    // Without a path there is no member to quote, so the general text is used; errorCase() still
    // tells the real case. Leaving notJson out of the test keeps the call from repeating without
    // end.
    if (path.isEmpty() && errorCase != Case::notJson) {
        return describe(Case::notJson, path);
    }
    switch (errorCase) {
    case Case::notJson:
        return QStringLiteral("The data couldn't be read because it isn't in the correct format.");
    case Case::missingValue:
        return QStringLiteral("The data couldn't be read because \"%1\" is missing.").arg(path);
    case Case::wrongType:
        return QStringLiteral("The data couldn't be read because \"%1\" isn't in the correct "
                              "format.")
            .arg(path);
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
