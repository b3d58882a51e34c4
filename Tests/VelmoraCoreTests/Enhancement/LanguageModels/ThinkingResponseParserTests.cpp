/*
 * Checks how ThinkingResponseParser takes reasoning out of a model's reply, first on a table of
 * chosen replies, then against a slow and simple reference on every mix of up to five tag pieces.
 * The reference works in passes whose order matters: closed blocks go first, then the text up to a
 * stray closing tag, then the text from an opening tag that was never closed.
 */
#include "VelmoraCore/Enhancement/LanguageModels/ThinkingResponseParser.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

TEST(ThinkingResponseParserTests, ReasoningIsRemovedAndOnlyTheAnswerKept) {
    struct ParserCase {
        const char* label;
        QString reply;
        QString stripped;
        QString finalAnswer;
    };
    const ParserCase cases[] = {
        {"balanced block before the answer", "<think>plan it</think>\n\nThe answer.", "The answer.",
         "The answer."},
        {"tags in upper case", "<THINK>plan</THINK>  Answer  ", "Answer", "Answer"},
        {"thinking tag", "<thinking>a</thinking>Answer", "Answer", "Answer"},
        {"several blocks", "<think>a</think>One <think>b</think>two", "One two", "One two"},
        {"closing tag without opening", "reasoning...</think> After.", "After.", "After."},
        {"opening tag never closed", "Before. <think>still thinking", "Before.", "Before."},
        {"nothing but reasoning", "  <think>only this</think>  ", "", "<think>only this</think>"},
        {"a tag with attributes is no tag", "<think a=1>x</think> y", "y", "y"},
        {"a blank before the bracket is no tag", "<think >x</think > y", "<think >x</think > y",
         "<think >x</think > y"},
        {"plain reply", " Hello.\n", "Hello.", "Hello."},
        {"think inside thinking", "<thinking><think>x</think></thinking>Done", "Done", "Done"},
        {"a cut that joins an opening tag", "<thi<think>x</think>nk>y</think>Answer", "Answer",
         "Answer"},
        {"a cut that joins a tag of another case", "A <Thi<think>x</think>NK>y</think>B", "A B",
         "A B"},
        {"a joined tag never closed", "A <thi<think>x</think>nk>y", "A", "A"},
    };
    for (const ParserCase& parserCase : cases) {
        SCOPED_TRACE(parserCase.label);
        EXPECT_EQ(ThinkingResponseParser::stripThinking(parserCase.reply), parserCase.stripped);
        // The two results differ in one row: when stripping leaves nothing, finalAnswer falls back
        // to the trimmed reply with its tags still in it, so a reply that is all reasoning does
        // not become an empty answer.
        EXPECT_EQ(ThinkingResponseParser::finalAnswer(parserCase.reply), parserCase.finalAnswer);
    }
}

// The parser as it first was: it searched the text from its start again
// after every cut, which is what the one-pass cut must still give.
QString strippedSearchingFromTheStart(const QString& reply) {
    QString text = reply;
    for (const QString& tag : ThinkingResponseParser::reasoningTags) {
        const QString opening = u'<' + tag + u'>';
        const QString closing = QStringLiteral("</") + tag + u'>';
        for (;;) {
            const qsizetype start = text.indexOf(opening, 0, Qt::CaseInsensitive);
            const qsizetype end =
                start < 0 ? -1 : text.indexOf(closing, start + opening.size(), Qt::CaseInsensitive);
            // An opening tag with no closing tag after it stays in the text here; the last loop
            // cuts it.
            if (end < 0) {
                break;
            }
            // A cut can join the text on both sides into a new tag, so the next search starts at 0
            // again. "<thi<think>x</think>nk>y</think>Answer" becomes "<think>y</think>Answer",
            // and the second round leaves "Answer".
            text.remove(start, end + closing.size() - start);
        }
    }
    // This has to run before the cut at opening tags. In "<thinking>a</think>b" the tags do not
    // pair up; cutting through "</think>" first leaves "b", while cutting from "<thinking>" first
    // would leave nothing.
    for (const QString& tag : ThinkingResponseParser::reasoningTags) {
        const QString closing = QStringLiteral("</") + tag + u'>';
        const qsizetype position = text.indexOf(closing, 0, Qt::CaseInsensitive);
        if (position >= 0) {
            text = text.mid(position + closing.size());
        }
    }
    for (const QString& tag : ThinkingResponseParser::reasoningTags) {
        const qsizetype position = text.indexOf(u'<' + tag + u'>', 0, Qt::CaseInsensitive);
        if (position >= 0) {
            text = text.left(position);
        }
    }
    return text.trimmed();
}

TEST(ThinkingResponseParserTests, EveryShortMixOfTagPiecesGivesWhatSearchingFromTheStartGave) {
    // Whole tags, halves that a cut can join, other cases and plain text.
    const QStringList pieces{QStringLiteral("<think>"),    QStringLiteral("</think>"),
                             QStringLiteral("<thinking>"), QStringLiteral("</THINKING>"),
                             QStringLiteral("<thi"),       QStringLiteral("nk>"),
                             QStringLiteral("NKING>"),     QStringLiteral("a ")};
    const qsizetype longest = 5;
    // Holds indices into pieces and works as a counter whose last place moves fastest. It starts
    // empty, so the empty reply is compared too.
    std::vector<qsizetype> choice;
    for (;;) {
        QString reply;
        for (const qsizetype piece : choice) {
            reply += pieces[piece];
        }
        ASSERT_EQ(ThinkingResponseParser::stripThinking(reply),
                  strippedSearchingFromTheStart(reply))
            << reply.toStdString();
        // The next mix, shortest first.
        qsizetype index = static_cast<qsizetype>(choice.size()) - 1;
        // Places at their highest value roll over to 0 and carry to the left: with eight pieces,
        // {0, 7} becomes {1, 0}.
        while (index >= 0 && choice[static_cast<std::size_t>(index)] == pieces.size() - 1) {
            choice[static_cast<std::size_t>(index)] = 0;
            --index;
        }
        if (index >= 0) {
            ++choice[static_cast<std::size_t>(index)];
        } else if (static_cast<qsizetype>(choice.size()) < longest) {
            // Each place has rolled over, or there were none, so the next length starts at all
            // zeros: {7, 7} is followed by {0, 0, 0}.
            choice.assign(choice.size() + 1, 0);
        } else {
            break;
        }
    }
}

} // namespace
} // namespace velmora
