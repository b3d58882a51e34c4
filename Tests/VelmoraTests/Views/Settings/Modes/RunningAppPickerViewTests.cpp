/*
 * Checks the sheet that lists running applications and lets the user choose one. The fixture puts
 * windows on a private X server and writes desktop entries to a temporary folder; its loader reads
 * both each time the sheet asks. The sheet only reports a choice or a cancel through callbacks,
 * which the fixture records, and leaves closing to its owner. A separate test covers a display
 * that cannot be reached.
 */
#include "Support/PrivateXServer.h"
#include "Support/WidgetScreenshot.h"
#include "Support/X11TestWindows.h"
#include "Velmora/Views/Settings/Modes/RunningAppPickerView.h"
#include "VelmoraCore/Platform/X11/X11RunningApplications.h"
#include "VelmoraCore/System/Apps/DesktopEntryLookup.h"
#include "VelmoraCore/System/Apps/RunningAppCatalog.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace runningAppPickerViewTests {

// Presses and releases the left button at pos, as the user's click does.
void clickAt(QWidget* widget, QPoint pos) {
    const QPointF local(pos);
    const QPointF global(widget->mapToGlobal(pos));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The events are delivered directly and synchronously, so a test can check the callbacks right
    // after the click.
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

using dantrel::test::X11TestWindows;

QStringList rowNames(const RunningAppPickerView& picker) {
    const auto* rows = picker.findChild<QListWidget*>(QStringLiteral("runningAppPickerRows"));
    QStringList names;
    for (int index = 0; index < rows->count(); ++index) {
        names.append(rows->item(index)->text());
    }
    return names;
}

// A desktop of the test's own: client windows on a private X server, listed
// by hand as a window manager would, and desktop entries in a temporary
// data folder.
class RunningAppPickerViewTests : public testing::Test {
protected:
    // Drawn as the program draws them.
    const test::DesignSystemScope design;

    void SetUp() override {
        // These checks stand in SetUp because ASSERT macros cannot be used in a constructor; a
        // fatal failure here also keeps the test body from running.
        ASSERT_TRUE(windows.isOpen()) << "no private X server";
        ASSERT_TRUE(QDir().mkpath(data.filePath(QStringLiteral("applications"))));
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(data.filePath(QStringLiteral("maps.png"))));
        writeEntry(QStringLiteral("org.gnome.Maps"),
                   "[Desktop Entry]\nName=Maps\nIcon=" +
                       data.filePath(QStringLiteral("maps.png")).toUtf8() + "\n");
        writeEntry(QStringLiteral("org.gnome.TextEditor"),
                   "[Desktop Entry]\nName=Text Editor\nIcon=/nonexistent/editor.png\n");
        // Five windows but four applications: the two xterm windows share one class and must give
        // a single row. Only the first two declare an application id that matches a desktop entry.
        run("gnome-maps", "Gnome-maps", "org.gnome.Maps");
        run("gnome-text-editor", "Gnome-text-editor", "org.gnome.TextEditor");
        run("xterm", "XTerm", std::nullopt);
        run("xterm", "XTerm", std::nullopt);
        run("calc", "calculator", std::nullopt);
    }

    void writeEntry(const QString& id, const QByteArray& content) const {
        QFile file(
            data.filePath(QStringLiteral("applications/") + id + QStringLiteral(".desktop")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Maps a window of an application and lists it as a client.
    void run(const QByteArray& instance, const QByteArray& className,
             const std::optional<QByteArray>& applicationId) {
        X11TestWindows::Declaration declaration;
        declaration.instance = instance;
        declaration.className = className;
        declaration.applicationId = applicationId;
        clients.append(windows.map(declaration));
        // The property gets the full list of windows each time, not just the new one, so the
        // applications started earlier stay listed.
        windows.setNumbers(windows.rootWindow(), "_NET_CLIENT_LIST", "WINDOW", clients);
    }

    RunningAppPickerView::Loader loader() const {
        // The lambda captures the fixture, so it must not outlive it. Everything is read anew on
        // each call, which is how a window opened later is found at the next showing.
        return [this] {
            DesktopEntryLookup entries({data.path()});
            return RunningAppCatalog::records(X11RunningApplications::read(server.displayName()),
                                              entries);
        };
    }

    std::unique_ptr<RunningAppPickerView> makePicker(QSet<QString> existing = {}) {
        // The identifiers in existing are left out of the list. The picker starts with an empty
        // list of records, so each row seen in these tests came through the loader.
        auto picker = std::make_unique<RunningAppPickerView>(
            std::move(existing), [this](const QString& id) { selected.append(id); },
            [this] { ++cancels; }, QList<RunningAppRecord>{}, QString(), nullptr, loader());
        return picker;
    }

    // The server comes before the windows, which connect to its display by name; on teardown the
    // windows go first.
    dantrel::test::PrivateXServer server;
    X11TestWindows windows{server.displayName()};
    QTemporaryDir data;
    QList<unsigned long> clients;
    QStringList selected;
    int cancels = 0;
};

TEST_F(RunningAppPickerViewTests, ListsEachRunningAppOnceWhenItComesOnScreen) {
    const auto picker = makePicker({QStringLiteral("org.gnome.TextEditor")});
    EXPECT_EQ(picker->size(), QSize(360, 400));
    EXPECT_EQ(picker->windowModality(), Qt::WindowModal);
    EXPECT_EQ(picker->findChild<QLabel*>(QStringLiteral("runningAppPickerTitle"))->text(),
              QStringLiteral("Choose an App"));
    EXPECT_EQ(picker->findChild<QLineEdit*>(QStringLiteral("runningAppPickerSearchField"))
                  ->placeholderText(),
              QStringLiteral("Search apps..."));
    EXPECT_TRUE(rowNames(*picker).isEmpty()) << "nothing is asked before the sheet is shown";

    picker->show();
    // Text Editor is missing because it was passed as existing. The order ignores case: by code
    // point "Maps" would come before "calculator".
    EXPECT_EQ(rowNames(*picker), (QStringList{QStringLiteral("calculator"), QStringLiteral("Maps"),
                                              QStringLiteral("XTerm")}));
    const auto* rows = picker->findChild<QListWidget*>(QStringLiteral("runningAppPickerRows"));
    EXPECT_FALSE(rows->item(1)->icon().isNull()) << "the entry's image";
    EXPECT_TRUE(rows->item(2)->icon().isNull()) << "no entry, no icon";

    // Five clients become six, but neither the list nor the loader is asked again until the sheet
    // is hidden and shown.
    run("late", "Late", std::nullopt);
    EXPECT_EQ(rowNames(*picker).size(), 3) << "the list is not refreshed while open";
    picker->hide();
    picker->show();
    EXPECT_EQ(rowNames(*picker).size(), 4) << "it is loaded again at the next opening";
}

TEST_F(RunningAppPickerViewTests, FiltersAsTheUserTypesAndHandsTheChoiceBack) {
    const auto picker = makePicker();
    picker->show();
    auto* search = picker->findChild<QLineEdit*>(QStringLiteral("runningAppPickerSearchField"));
    search->insert(QStringLiteral("T"));
    // The match ignores case and may lie anywhere in the name: "T" is found in "calculator" and
    // "XTerm", and only Maps drops out.
    EXPECT_EQ(rowNames(*picker),
              (QStringList{QStringLiteral("calculator"), QStringLiteral("Text Editor"),
                           QStringLiteral("XTerm")}));
    search->insert(QStringLiteral("e"));
    // The field now holds "Te", which "calculator" does not contain, while "XTerm" still matches
    // from its second letter.
    EXPECT_EQ(rowNames(*picker),
              (QStringList{QStringLiteral("Text Editor"), QStringLiteral("XTerm")}));
    EXPECT_TRUE(dantrel::test::saveScreenshot(*picker, QStringLiteral("RunningAppPickerFiltered")));

    auto* rows = picker->findChild<QListWidget*>(QStringLiteral("runningAppPickerRows"));
    const QRect second = rows->visualItemRect(rows->item(1));
    // Four pixels in from the row's right edge, well past the end of the short name.
    clickAt(rows->viewport(), QPoint(second.right() - 4, second.center().y()));
    EXPECT_EQ(selected, QStringList{QStringLiteral("XTerm")})
        << "the row's empty part takes the click";
    EXPECT_TRUE(picker->isVisible()) << "the owner closes the sheet";

    picker->findChild<QPushButton*>(QStringLiteral("runningAppPickerCancelButton"))->click();
    // The cancel is only counted. As with a choice, the sheet stays up until its owner acts on the
    // callback.
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(picker->isVisible());
}

TEST(RunningAppPickerViewWithoutDisplayTests, ListsNothing) {
    // Reads from a display number at which no server is expected. The failed connection must give
    // an empty list, not an error or a hang.
    RunningAppPickerView picker({}, {}, {}, {}, {}, nullptr, [] {
        return RunningAppCatalog::load(X11RunningApplications::read(QStringLiteral(":64999")));
    });
    picker.show();
    EXPECT_TRUE(rowNames(picker).isEmpty());
}

} // namespace runningAppPickerViewTests
} // namespace
} // namespace velmora
