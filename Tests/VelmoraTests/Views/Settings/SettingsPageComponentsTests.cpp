/*
 * Checks the parts that settings pages are built from: the page header, the cluster that groups
 * content under an id, and the permission row with its status element. Geometry is read only after
 * a widget has been shown and events have run. Headers, clusters and rows that are tried in
 * several variants are built afresh in each pass of a loop, in place of the fixture's window. The
 * permission row is tested both for each starting status and for changes of status during its
 * life, with counters in its callbacks to show which action ran.
 */
#include "Design/ComponentTestSupport.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLHeadingLabel.h"
#include "Velmora/Design/VLIconTile.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Views/Settings/PermissionRow.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SettingsFeatureCluster.h"
#include "Velmora/Views/Settings/SettingsPageHeader.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velmora {
namespace {

class SettingsPageComponentsTests : public ::testing::Test {
protected:
    // The machine's clock, for what animates in real time.
    BootTimeClock machineClock_;

    // Meant for a single widget per test, since the window accepts one layout. The window then
    // owns the widget, so pass one made with new rather than a local.
    void show(QWidget& content, int width = 520) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(&content);
        layout->addStretch(1);
        window.resize(width, 200);
        window.show();
        QCoreApplication::processEvents();
    }

    // Must stay above the window: members are destroyed from the last to the first, and the
    // widgets in the window should go before the design scope.
    test::DesignSystemScope design;
    QWidget window;
};

TEST_F(SettingsPageComponentsTests, HeaderKeepsItsTileAt34WhateverTheSymbol) {
    for (const char* symbol : {"waveform", "sparkles.rectangle.stack", "gearshape.2"}) {
        // The header is a window of its own here and ends with each pass, so no state is carried
        // from one symbol to the next.
        SettingsPageHeader header(QStringLiteral("Dictation"),
                                  QStringLiteral("Voice quality, language, recording behavior, "
                                                 "and local engines"),
                                  QString::fromLatin1(symbol));
        // Taking the height from the size hint leaves no spare room that the layout could give to
        // the tile or the texts.
        header.resize(600, header.sizeHint().height());
        header.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(header.iconTile().size(), QSize(34, 34)) << symbol;
        EXPECT_EQ(header.iconTile().radius(), 10);
        EXPECT_EQ(header.iconTile().tint(), VLColor::primary());
        EXPECT_EQ(header.iconTile().symbol(), QString::fromLatin1(symbol));
        // The texts stand beside the tile, 12 to its right.
        EXPECT_EQ(header.titleLabel().x(), header.iconTile().geometry().right() + 1 + 12);
        // The space under the header belongs to its own layout, so a page that places something
        // below it gets these 12 without adding them.
        EXPECT_EQ(header.layout()->contentsMargins().bottom(), 12);
    }
}

TEST_F(SettingsPageComponentsTests, HeaderTextsAndTheirLook) {
    auto* header = new SettingsPageHeader(QStringLiteral("Shortcuts"),
                                          QStringLiteral("Global shortcuts and mode triggers"),
                                          QStringLiteral("keyboard"));
    show(*header);
    EXPECT_EQ(header->titleLabel().text(), QStringLiteral("Shortcuts"));
    EXPECT_EQ(header->titleLabel().font().pixelSize(), 16);
    EXPECT_EQ(header->titleLabel().font().weight(), QFont::DemiBold);
    EXPECT_EQ(header->titleLabel().color(), VLColor::textPrimary());
    EXPECT_EQ(header->subtitleLabel().text(), QStringLiteral("Global shortcuts and mode triggers"));
    EXPECT_EQ(header->subtitleLabel().font().pixelSize(), 12);
    EXPECT_EQ(header->subtitleLabel().color(), VLColor::textSecondary());
    // With a title at y 0 and height 20, bottom() is 19; adding 1 gives the first free row, and
    // the gap of 2 puts the subtitle at 22.
    EXPECT_EQ(header->subtitleLabel().y(), header->titleLabel().geometry().bottom() + 1 + 2);
    // The role has to be set apart from the look: large, bold text alone does not tell a screen
    // reader that this is a heading.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&header->titleLabel())->role(),
              QAccessible::Heading);
    EXPECT_TRUE(dantrel::test::saveScreenshot(window, QStringLiteral("settings-page-header")));
}

TEST_F(SettingsPageComponentsTests, ClusterAnswersToItsGroupIdAndDrawsNothingOfTheGroup) {
    // Both groups have the same id and title and differ only in the last two strings, which the
    // second leaves empty. Any difference in height between the clusters would therefore mean that
    // one of those strings takes up room.
    const SettingsWindowSectionGroup full{
        QStringLiteral("output-cleanup"), QStringLiteral("Output & Cleanup"),
        QStringLiteral("Format and tidy finished text."), QStringLiteral("text.alignleft")};
    const SettingsWindowSectionGroup bare{QStringLiteral("output-cleanup"),
                                          QStringLiteral("Output & Cleanup"), QString(), QString()};
    QList<int> heights;
    for (const SettingsWindowSectionGroup& group : {full, bare}) {
        // The page is local to the pass and deletes its cluster at the end, so a search in the
        // second pass cannot meet the cluster of the first.
        QWidget page;
        auto* column = new QVBoxLayout(&page);
        auto* cluster = new SettingsFeatureCluster(group);
        auto* first = new QLabel(QStringLiteral("first"));
        auto* second = new QLabel(QStringLiteral("second"));
        cluster->addWidget(first);
        cluster->addWidget(second);
        column->addWidget(cluster);
        page.resize(400, 200);
        page.show();
        QCoreApplication::processEvents();

        EXPECT_EQ(cluster->accessibleName(), QStringLiteral("Output & Cleanup"));
        EXPECT_EQ(cluster->scrollIdentities(), QStringList{QStringLiteral("output-cleanup")});
        EXPECT_EQ(SettingsFeatureCluster::find(page, QStringLiteral("output-cleanup")), cluster);
        // The same id is looked up again after addScrollIdentity() below. Finding nothing now
        // shows that the later match comes from that call.
        EXPECT_EQ(SettingsFeatureCluster::find(page, QStringLiteral("speech-engine")), nullptr);
        // Only the content is drawn: no text of the group appears.
        EXPECT_EQ(cluster->findChildren<QLabel*>().size(), 2);
        EXPECT_EQ(first->y(), 0);
        // The gap between children is 16: a first label of height 20 has bottom 19, so the second
        // starts at 36.
        EXPECT_EQ(second->y(), first->geometry().bottom() + 1 + 16);
        heights.append(cluster->sizeHint().height());

        // Children stay reachable one by one inside the named container.
        QAccessibleInterface* container = QAccessible::queryAccessibleInterface(cluster);
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->text(QAccessible::Name), QStringLiteral("Output & Cleanup"));
        EXPECT_EQ(container->childCount(), 2);

        // An added identity stands beside the group's own id and does not replace it, so the
        // cluster must be found under both afterwards.
        cluster->addScrollIdentity(QStringLiteral("speech-engine"));
        EXPECT_EQ(SettingsFeatureCluster::find(page, QStringLiteral("speech-engine")), cluster);
        EXPECT_EQ(SettingsFeatureCluster::find(page, QStringLiteral("output-cleanup")), cluster);
    }
    EXPECT_EQ(heights.at(0), heights.at(1));
}

TEST_F(SettingsPageComponentsTests, PermissionRowShowsOneElementPerStatus) {
    // The element is the object name of the widget expected for the status. The tooltip is filled
    // only for the two statuses that offer a button and stays empty for the others.
    struct Case {
        PermissionStatus status;
        const char* element;
        QString text;
        QString tooltip;
    };
    const QList<Case> cases = {
        {PermissionStatus::granted, "permissionGranted", QStringLiteral("Granted"), QString()},
        {PermissionStatus::notDetermined, "permissionGrantButton", QStringLiteral("Grant"),
         QStringLiteral("Request this permission from Linux")},
        {PermissionStatus::denied, "permissionOpenSettingsButton", QStringLiteral("Open Settings"),
         QStringLiteral("Open system settings to grant this permission")},
        {PermissionStatus::restricted, "permissionRestricted", QStringLiteral("Restricted"),
         QString()},
    };
    for (const Case& expected : cases) {
        // The trace adds the element's name to a failure message, as the checks in the loop are
        // the same for each status.
        SCOPED_TRACE(expected.element);
        int requests = 0;
        int openings = 0;
        // The counters start at zero for each case, and there is one per callback, so a button
        // wired to the wrong action would show up as a count on the other side.
        PermissionRow row(
            QStringLiteral("Microphone"), QStringLiteral("Needed to record your voice."),
            expected.status, [&] { ++requests; }, [&] { ++openings; });
        row.resize(480, row.sizeHint().height());
        row.show();
        QCoreApplication::processEvents();

        EXPECT_EQ(row.statusElement().objectName(), QString::fromLatin1(expected.element));
        // Only notDetermined and denied leave the user something to press. Counting all buttons in
        // the row also catches a second one left beside the expected element.
        EXPECT_EQ(row.findChildren<QPushButton*>().size(),
                  expected.status == PermissionStatus::notDetermined ||
                          expected.status == PermissionStatus::denied
                      ? 1
                      : 0);
        EXPECT_EQ(row.titleLabel().text(), QStringLiteral("Microphone"));
        EXPECT_EQ(row.descriptionLabel().color(), VLColor::textTertiary());
        // The element sits at the trailing edge.
        EXPECT_EQ(row.statusElement().geometry().right(), row.width() - 1);

        // The checks are picked by the type of the element that the row really made: a button, a
        // symbol label, or else a plain label, which must then cast to VLLabel.
        if (auto* button = qobject_cast<QPushButton*>(&row.statusElement())) {
            EXPECT_EQ(button->text(), expected.text);
            EXPECT_EQ(button->toolTip(), expected.tooltip);
            EXPECT_EQ(button->accessibleDescription(), expected.tooltip);
            EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
            button->click();
            // The second press shows that the row does not use up its action. Pressing leaves the
            // status to the caller, so the button stays and the count reaches 2.
            button->click();
        } else if (auto* granted = qobject_cast<VLSymbolLabel*>(&row.statusElement())) {
            EXPECT_EQ(granted->text(), expected.text);
            EXPECT_EQ(granted->symbol(), QStringLiteral("checkmark.circle.fill"));
            EXPECT_EQ(granted->color(), VLColor::primary());
        } else {
            auto* note = qobject_cast<VLLabel*>(&row.statusElement());
            ASSERT_NE(note, nullptr);
            EXPECT_EQ(note->text(), expected.text);
            EXPECT_EQ(note->color(), VLColor::warning());
        }
        // Each press runs its own action once; nothing runs otherwise.
        EXPECT_EQ(requests, expected.status == PermissionStatus::notDetermined ? 2 : 0);
        EXPECT_EQ(openings, expected.status == PermissionStatus::denied ? 2 : 0);
    }
}

TEST_F(SettingsPageComponentsTests, PermissionRowFollowsANewStatusWithoutMemory) {
    int requests = 0;
    auto* section = new SSection(machineClock_, QStringLiteral("Permissions"));
    // The second callback is empty because this test never reaches the denied status, the one
    // whose button would run it.
    auto* row = new PermissionRow(
        QStringLiteral("Paste Access"), QStringLiteral("Inserts finished text."),
        PermissionStatus::notDetermined, [&] { ++requests; }, [] {});
    section->addWidget(new SRow(row, nullptr, machineClock_));
    show(*section);
    EXPECT_TRUE(
        dantrel::test::saveScreenshot(window, QStringLiteral("settings-permission-row-grant")));

    row->setStatus(PermissionStatus::granted);
    // Events are run before the children are counted, so that what the change of status has posted
    // is handled first.
    QCoreApplication::processEvents();
    EXPECT_EQ(row->statusElement().objectName(), QStringLiteral("permissionGranted"));
    // findChildren() returns hidden widgets too, so a count of 0 means that the old button has
    // left the row and was not just hidden.
    EXPECT_EQ(row->findChildren<QPushButton*>().size(), 0);
    EXPECT_EQ(row->findChildren<VLSymbolLabel*>().size(), 1);

    row->setStatus(PermissionStatus::notDetermined);
    QCoreApplication::processEvents();
    EXPECT_EQ(row->findChildren<VLSymbolLabel*>().size(), 0);
    // The button is looked up anew, because the one from before the change to granted is no longer
    // in the row.
    auto* grant = row->findChild<QPushButton*>(QStringLiteral("permissionGrantButton"));
    ASSERT_NE(grant, nullptr);
    grant->click();
    // Exactly 1 means that the new button is connected again and that neither call of setStatus()
    // ran the action by itself.
    EXPECT_EQ(requests, 1);
}

} // namespace
} // namespace velmora
