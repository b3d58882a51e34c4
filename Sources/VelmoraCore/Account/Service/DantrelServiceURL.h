#pragma once

#include <QString>
#include <QUrl>

// Addresses under the base address of the maker's service.
namespace velmora::DantrelServiceURL {

// base with path ("v1/auth/refresh") appended as path components: a slash
// goes between them when the base lacks one; the base's query and fragment
// are dropped.
QUrl appending(const QUrl& base, const QString& path);

} // namespace velmora::DantrelServiceURL
