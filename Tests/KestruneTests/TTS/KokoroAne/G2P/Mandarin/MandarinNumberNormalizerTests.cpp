/*
 * Pins down how digits in Chinese text are rewritten as spoken Chinese, mostly as tables of input
 * and expected output run through normalize. The last test calls the number readers directly,
 * where signs, missing parts and 64-bit limits can be given on their own.
 */
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinNumberNormalizer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace kestrune {
namespace {

struct Case {
    std::string input;
    std::string output;
};

void expectNormalized(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        // The input is printed on failure, since all rows share this one line.
        EXPECT_EQ(MandarinNumberNormalizer::normalize(c.input), c.output) << c.input;
    }
}

TEST(MandarinNumberNormalizerTests, DatesAndTimes) {
    // Years are read digit by digit, months and days as numbers without leading zeros, and 号
    // becomes 日. A minute of 00 is still spoken, as 零分.
    expectNormalized({
        {"2024年3月5号", "二零二四年三月五日"},
        {"2024年3月5日", "二零二四年三月五日"},
        {"2024-03-05", "二零二四年三月五日"},
        {"2024/3/5", "二零二四年三月五日"},
        {"2024年12月", "二零二四年十二月"},
        {"2024年", "二零二四年"},
        {"12:30", "十二点三十分"},
        {"8:05:09", "八点五分九秒"},
        {"8:00", "八点零分"},
        {"会议在2024年3月5日8:30开始", "会议在二零二四年三月五日八点三十分开始"},
    });
}

TEST(MandarinNumberNormalizerTests, MoneyPercentagesFractionsAndDecimals) {
    // Units move behind the amount, while 百分之 and the denominator come first. Trailing zeros of a
    // fraction are dropped, and with them the point: 2.50 is 二点五, 2.0 is 二.
    expectNormalized({
        {"¥12.50", "十二点五元"},
        {"￥3", "三元"},
        {"$3.5", "三点五美元"},
        {"€2", "二欧元"},
        {"£10", "十英镑"},
        {"50%", "百分之五十"},
        {"12.5%", "百分之十二点五"},
        {"3/4", "四分之三"},
        {"3.14", "三点一四"},
        {"2.50", "二点五"},
        {"2.0", "二"},
        {"0.05", "零点零五"},
        {"没有数字", "没有数字"},
        {"", ""},
    });
}

TEST(MandarinNumberNormalizerTests, Integers) {
    expectNormalized({
        {"10", "十"},
        {"15", "十五"},
        {"20", "二十"},
        {"110", "一百一十"},
        {"1001", "一千零一"},
        {"1010", "一千零一十"},
        {"2000", "二千"},
        {"10015", "一万零一十五"},
        {"20000", "二万"},
        {"100000", "十万"},
        {"100010000", "一亿零一万"},
        {"100001000", "一亿一千"},
        {"222222222", "二亿二千二百二十二万二千二百二十二"},
        {"-5", "-五"},
        // 10^16 reads digit by digit.
        {"10000000000000000", "一零零零零零零零零零零零零零零零零"},
        // Full-width digits fail the integer parse and stay.
        {"\uff11\uff12", "\uff11\uff12"},
    });
    // Forty digits: left as they are as an integer, read digit by digit as
    // the integer part of a decimal.
    const std::string forty(40, '9');
    // Forty digits do not fit in 64 bits.
    EXPECT_EQ(MandarinNumberNormalizer::normalize(forty), forty);
    EXPECT_EQ(MandarinNumberNormalizer::normalize(forty + ".5"),
              MandarinNumberNormalizer::digitString(forty) + "点五");
    // Each Chinese digit takes three bytes in UTF-8.
    EXPECT_EQ(MandarinNumberNormalizer::digitString(forty).size(), 40u * 3);
}

TEST(MandarinNumberNormalizerTests, CardinalDecimalAndDigitString) {
    EXPECT_EQ(MandarinNumberNormalizer::cardinal(0), "零");
    EXPECT_EQ(MandarinNumberNormalizer::cardinal(-12), "负十二");
    EXPECT_EQ(MandarinNumberNormalizer::cardinal(1000000000000), "一兆");
    // The largest value read with units: four groups of four digits, up to 兆.
    EXPECT_EQ(MandarinNumberNormalizer::cardinal(9999999999999999),
              "九千九百九十九兆九千九百九十九亿九千九百九十九万九千九百九十九");
    // The most negative value has no positive counterpart in 64 bits; its
    // magnitude is past 10^16 and reads digit by digit.
    EXPECT_EQ(MandarinNumberNormalizer::cardinal(std::numeric_limits<std::int64_t>::min()),
              "负" + MandarinNumberNormalizer::digitString("9223372036854775808"));
    EXPECT_EQ(MandarinNumberNormalizer::decimal("2.00"), "二");
    // A side without digits is not filled in with 零.
    EXPECT_EQ(MandarinNumberNormalizer::decimal(".5"), "点五");
    EXPECT_EQ(MandarinNumberNormalizer::decimal("3."), "三");
    EXPECT_EQ(MandarinNumberNormalizer::decimal("-1.10"), "负一点一");
    // The letter is skipped, while full-width and Arabic-Indic digits are read by their value,
    // unlike in normalize, which leaves full-width digits alone.
    EXPECT_EQ(MandarinNumberNormalizer::digitString("-3.0a\uff15\u0665"), "负三点零五五");
}

} // namespace
} // namespace kestrune
