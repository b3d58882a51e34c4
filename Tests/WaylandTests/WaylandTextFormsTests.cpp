/*
 * Checks how text is picked and decoded from the types another client offers. First the best text
 * type is chosen from the offer, then the bytes received for a type are decoded by the encoding
 * that type stands for.
 */
#include "VelmoraCore/Platform/Wayland/WaylandTextForms.h"

#include <gtest/gtest.h>

#include <optional>

namespace dantrel::test {

using velmora::WaylandTextForms;

TEST(WaylandTextFormsTests, TheReaderTakesTheBestTextFormOnOffer) {
    // Rank decides, not the order of the offer: STRING comes first in the first case and still
    // loses. The chosen name keeps the offer's own spelling, as with charset=UTF-8, because data
    // has to be requested under the offered name.
    const struct {
        QStringList offered;
        std::optional<QString> preferred;
    } cases[] = {
        {{QStringLiteral("STRING"), QStringLiteral("text/plain;charset=utf-8")},
         QStringLiteral("text/plain;charset=utf-8")},
        {{QStringLiteral("text/plain;charset=UTF-8")}, QStringLiteral("text/plain;charset=UTF-8")},
        {{QStringLiteral("TEXT"), QStringLiteral("UTF8_STRING")}, QStringLiteral("UTF8_STRING")},
        {{QStringLiteral("image/png"), QStringLiteral("text/html")}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.offered.join(u' ').toStdString());
        EXPECT_EQ(WaylandTextForms::preferredType(testCase.offered), testCase.preferred);
    }
}

TEST(WaylandTextFormsTests, StringIsLatin1AndTheOtherTextFormsUtf8) {
    // In Latin-1 é is the single byte E9, which is not valid UTF-8 here; in UTF-8 it is C3 A9.
    EXPECT_EQ(WaylandTextForms::decode(QStringLiteral("STRING"), QByteArray("caf\xe9")),
              QStringLiteral("café"));
    EXPECT_EQ(WaylandTextForms::decode(QStringLiteral("UTF8_STRING"), QByteArray("caf\xc3\xa9")),
              QStringLiteral("café"));
    // HTML bytes are refused even where they would decode, so markup never passes for plain text.
    EXPECT_EQ(WaylandTextForms::decode(QStringLiteral("text/html"), QByteArray("café")),
              std::nullopt);
}

} // namespace dantrel::test
