#include "ThinkingResponseParser.h"

#include <QStringView>

#include <algorithm>

namespace velmora::ThinkingResponseParser {
namespace {

QString openingTag(const QString& tag) {
    return u'<' + tag + u'>';
}

QString closingTag(const QString& tag) {
    return QStringLiteral("</") + tag + u'>';
}

// Where an opening tag begins that starts in the last characters of `kept`
// and ends in `rest`, leftmost first; -1 when none does. Such a tag appears
// when a cut joins the text before a block to the text after it.
qsizetype openingAcrossJoin(const QString& kept, QStringView rest, const QString& opening) {
    const qsizetype longest = std::min(kept.size(), opening.size() - 1);
    for (qsizetype before = longest; before >= 1; --before) {
        const qsizetype after = opening.size() - before;
        if (kept.at(kept.size() - before) == u'<' && rest.size() >= after &&
            QStringView(kept).right(before).compare(QStringView(opening).left(before),
                                                    Qt::CaseInsensitive) == 0 &&
            rest.left(after).compare(QStringView(opening).mid(before), Qt::CaseInsensitive) == 0) {
            return kept.size() - before;
        }
    }
    return -1;
}

// Cuts out each block from an opening tag to the first closing tag after
// it, always at the first opening tag left, as if searching the text from
// its start again after every cut. One pass: the text is read forward once;
// only an opening tag that a cut makes across the join is looked for behind
// the reading position.
QString removingBalancedBlocks(const QString& text, const QString& tag) {
    const QString opening = openingTag(tag);
    const QString closing = closingTag(tag);
    const QStringView whole(text);
    QString kept;
    qsizetype position = 0;
    for (;;) {
        const QStringView rest = whole.mid(position);
        // The block's opening tag: across the last join, else the next one
        // ahead, which then begins in `rest` at `start`.
        const qsizetype joined = openingAcrossJoin(kept, rest, opening);
        const qsizetype start =
            joined >= 0 ? -1 : whole.indexOf(opening, position, Qt::CaseInsensitive);
        if (joined < 0 && start < 0) {
            break;
        }
        const qsizetype afterOpening = joined >= 0
                                           ? position + opening.size() - (kept.size() - joined)
                                           : start + opening.size();
        const qsizetype end = whole.indexOf(closing, afterOpening, Qt::CaseInsensitive);
        if (end < 0) {
            break;
        }
        if (joined >= 0) {
            kept.truncate(joined);
        } else {
            kept.append(whole.mid(position, start - position));
        }
        position = end + closing.size();
    }
    kept.append(whole.mid(position));
    return kept;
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
