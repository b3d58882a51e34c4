/*
 * Joins a relative path to a base address: base path "/api" and "v1/auth/refresh" give
 * "/api/v1/auth/refresh", without query or fragment.
 */
#include "DantrelServiceURL.h"

namespace velmora::DantrelServiceURL {

QUrl appending(const QUrl& base, const QString& path) {
    QUrl url = base;
    QString basePath = url.path();
    if (!basePath.endsWith(u'/')) {
        basePath.append(u'/');
    }
    url.setPath(basePath + path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

} // namespace velmora::DantrelServiceURL
