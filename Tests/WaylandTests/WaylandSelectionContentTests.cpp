/*
 * Checks what a selection offers to other clients, as plain data without a compositor. Plain text
 * is spread over all the text types, several pasteboard items are folded into one set of forms,
 * and text() gives a string only when there is a text form to take it from.
 */
#include "VelmoraCore/Platform/Wayland/WaylandSelectionContent.h"

#include <gtest/gtest.h>

namespace dantrel::test {

using velmora::PasteboardItemData;
using velmora::WaylandSelectionContent;

TEST(WaylandSelectionContentTests, PlainTextComesInEveryTextFormAsUtf8) {
    const WaylandSelectionContent content =
        WaylandSelectionContent::plainText(QStringLiteral("é 日本語 😀"));

    // The lists are compared in order, so the sequence in which the types are offered is fixed as
    // well.
    EXPECT_EQ(content.types(),
              (QStringList{QStringLiteral("text/plain;charset=utf-8"),
                           QStringLiteral("UTF8_STRING"), QStringLiteral("text/plain"),
                           QStringLiteral("TEXT"), QStringLiteral("STRING")}));
    for (const QString& type : content.types()) {
        EXPECT_EQ(content.dataFor(type), QStringLiteral("é 日本語 😀").toUtf8());
    }
    EXPECT_EQ(content.text(), QStringLiteral("é 日本語 😀"));
}

TEST(WaylandSelectionContentTests, ItemsMergeIntoOneAndTheFirstItemsFormWins) {
    const QList<PasteboardItemData> items{
        {{QStringLiteral("text/html"), QByteArray("<i>first</i>")}},
        {{QStringLiteral("text/html"), QByteArray("<i>second</i>")},
         {QStringLiteral("image/png"), QByteArray("\x89PNG")}},
    };

    const WaylandSelectionContent content = WaylandSelectionContent::mergedItems(items);

    // Both items have text/html and the first one's bytes stay; image/png occurs only in the
    // second and is added.
    EXPECT_EQ(content.forms, (PasteboardItemData{{QStringLiteral("text/html"), "<i>first</i>"},
                                                 {QStringLiteral("image/png"), "\x89PNG"}}));
    EXPECT_EQ(content.text(), std::nullopt);
    EXPECT_TRUE(WaylandSelectionContent::mergedItems({}).isEmpty());
}

} // namespace dantrel::test
