#pragma once

#include <QString>

#include <array>

// Removes the reasoning that thinking models wrap in "<think>" or
// "<thinking>" tags from a language model's reply. Tags match without regard
// to letter case but otherwise literally: "<think >" or "<think a=1>" is no
// tag.
namespace velmora::ThinkingResponseParser {

// The reasoning tags, in the order they are handled.
inline const std::array<QString, 2> reasoningTags{QStringLiteral("think"),
                                                  QStringLiteral("thinking")};

// The reply without its reasoning: every balanced block of each tag is cut
// out; then, for each tag, only what follows a stray closing tag is kept, and
// only what precedes an unclosed opening tag; the rest trimmed of white space
// and line breaks. May be empty.
QString stripThinking(const QString& reply);

// stripThinking's result when it is not empty; otherwise the whole reply
// trimmed, tags and all, so a reply that holds nothing but reasoning still
// says something.
QString finalAnswer(const QString& reply);

} // namespace velmora::ThinkingResponseParser
