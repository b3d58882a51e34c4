#include "ThinkingResponseParser.h"

namespace velmora::ThinkingResponseParser {
namespace {

QString openingTag(const QString& tag) {
    return u'<' + tag + u'>';
}

QString closingTag(const QString& tag) {
    return QStringLiteral("</") + tag + u'>';
}

// Cuts out each block from an opening tag to the first closing tag after it,
// searching from the start again after every cut.
QString removingBalancedBlocks(QString text, const QString& tag) {
    const QString opening = openingTag(tag);
    const QString closing = closingTag(tag);
    for (;;) {
        const qsizetype start = text.indexOf(opening, 0, Qt::CaseInsensitive);
        if (start < 0) {
            return text;
        }
        const qsizetype end = text.indexOf(closing, start + opening.size(), Qt::CaseInsensitive);
        if (end < 0) {
            return text;
        }
        text.remove(start, end + closing.size() - start);
    }
}

} // namespace

QString stripThinking(const QString& reply) {
    QString text = reply;
    for (const QString& tag : reasoningTags) {
        text = removingBalancedBlocks(text, tag);
    }
    for (const QString& tag : reasoningTags) {
        const QString closing = closingTag(tag);
        const qsizetype position = text.indexOf(closing, 0, Qt::CaseInsensitive);
        if (position >= 0) {
            text = text.mid(position + closing.size());
        }
    }
    for (const QString& tag : reasoningTags) {
        const qsizetype position = text.indexOf(openingTag(tag), 0, Qt::CaseInsensitive);
        if (position >= 0) {
            text = text.left(position);
        }
    }
    return text.trimmed();
}

QString finalAnswer(const QString& reply) {
    const QString stripped = stripThinking(reply);
    return stripped.isEmpty() ? reply.trimmed() : stripped;
}

} // namespace velmora::ThinkingResponseParser
