/*
 * Runs one table of strings through both DBusNames checks, so a string accepted as a bus name must
 * also be refused as an object path and the other way round.
 */
#include "VelmoraCore/Platform/Desktop/DBusNames.h"

#include <QString>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(DBusNamesTest, OnlyNamesAMessageCanBeAddressedToPass) {
    const struct {
        const char* text;
        bool busName;
        bool objectPath;
    } cases[] = {
        {"org.a11y.atspi.Registry", true, false},
        {":1.42", true, false},
        {"org.gtk-3.App_2", true, false},
        {"nodot", false, false},
        {":nodot", false, false},
        {"org..a11y", false, false},
        {"org.a11y.", false, false},
        {".org.a11y", false, false},
        {"org.1a11y", false, false},
        {"org.a11y/Bus", false, false},
        {"", false, false},
        {"/", false, true},
        {"/org/a11y/atspi/accessible/root", false, true},
        {"/org/a11y/", false, false},
        {"/org//a11y", false, false},
        {"org/a11y", false, false},
        {"/org/a11y-bus", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DBusNames::isValidBusName(QString::fromLatin1(c.text)), c.busName);
        EXPECT_EQ(DBusNames::isValidObjectPath(QString::fromLatin1(c.text)), c.objectPath);
    }
    // The length limit counts the whole name: "a." plus 253 letters makes 255 characters and
    // passes, while one letter more makes 256 and fails. Both names are otherwise well formed, so
    // length alone decides.
    EXPECT_TRUE(DBusNames::isValidBusName(QStringLiteral("a.") + QString(253, u'b')));
    EXPECT_FALSE(DBusNames::isValidBusName(QStringLiteral("a.") + QString(254, u'b')));
}

} // namespace
} // namespace velmora
