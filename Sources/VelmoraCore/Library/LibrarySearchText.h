#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// How the library and the meeting list match a search: the text and the
// query are both folded (case folded, decomposed, combining marks dropped),
// and a record matches when its folded text contains the folded query. The
// store keeps the folded copy of each searchable text beside it.
namespace velmora::LibrarySearchText {

// Full case folding, then canonical decomposition with every combining mark
// dropped: "Café" and "CAFE" both fold to "cafe", "Straße" to "strasse".
QString folded(QStringView text);

// True when folded(text) contains folded(query); an empty query matches.
bool matches(QStringView text, QStringView query);

// A LIKE pattern for "contains foldedQuery" with the escape character "\":
// the query's "%", "_" and "\" match only themselves.
QString containsPattern(const QString& foldedQuery);

// An FTS5 query for a trigram index that every text containing foldedQuery
// satisfies: each distinct run of three characters of the query as a quoted
// term (inner quotes doubled), joined by AND. None when the query is
// shorter than three characters and no trigram can narrow the search.
std::optional<QString> trigramMatchExpression(const QString& foldedQuery);

} // namespace velmora::LibrarySearchText
