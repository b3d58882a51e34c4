#include "VelmoraCore/Enhancement/LanguageModels/ThinkingResponseParser.h"

#include <gtest/gtest.h>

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
    };
    for (const ParserCase& parserCase : cases) {
        SCOPED_TRACE(parserCase.label);
        EXPECT_EQ(ThinkingResponseParser::stripThinking(parserCase.reply), parserCase.stripped);
        EXPECT_EQ(ThinkingResponseParser::finalAnswer(parserCase.reply), parserCase.finalAnswer);
    }
}

} // namespace
} // namespace velmora
