/*
 * Checks the settings section that ties applications to transcription modes: its switch, its rule
 * rows, its empty state and its picker for adding an app. The fixture prepares desktop entries and
 * points the XDG variables at them, then makeView builds the section over a mode manager and a
 * settings store that the tests also read and write directly. Most checks therefore go both ways:
 * a change in the manager must show in the rows, and a click in the section must reach the
 * manager. Transitions run on a manual clock, which a test advances before it reads what they lead
 * to.
 */
#include "Support/ManualClock.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Views/Settings/Modes/PerAppModeSettingsView.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {
namespace perAppModeSettingsViewTests {

// Presses and releases the left button at pos, as the user's click does.
void clickAt(QWidget* widget, QPoint pos) {
    const QPointF local(pos);
    const QPointF global(widget->mapToGlobal(pos));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers at once, so the effects of the click are there to check when this
    // function returns. The release below reports no button held, because the buttons state
    // describes the moment after the event.
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

using namespace std::chrono_literals;
using dantrel::test::ScopedEnvironmentVariable;

TranscriptionMode customMode(const QString& name) {
    // The voice mode supplies the fields not set here, and the new id makes this a separate mode
    // for the manager.
    TranscriptionMode mode = BuiltInModes::voice();
    mode.id = QUuid::createUuid();
    mode.name = name;
    mode.isBuiltIn = false;
    return mode;
}

// A real mode manager over a temporary settings file, desktop entries in
// temporary XDG folders, and a picker fed with fixed running applications.
class PerAppModeSettingsViewTests : public testing::Test {
protected:
    // Drawn as the program draws them.
    const test::DesignSystemScope design;

    PerAppModeSettingsViewTests() {
        // By the time this body runs all members are built, so the XDG variables already name
        // these folders. The entries are in place before a test makes its view.
        QDir().mkpath(home.filePath(QStringLiteral("applications")));
        QDir().mkpath(system.filePath(QStringLiteral("applications")));
        // Notes gets an image file that really loads, Mail names one that does not exist, and Zed
        // names none, so the tests have an entry for each of these icon cases.
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::darkMagenta);
        image.save(home.filePath(QStringLiteral("notes.png")));
        writeEntry(home, QStringLiteral("org.example.Notes"),
                   "[Desktop Entry]\nName=Notes.app\nIcon=" +
                       home.filePath(QStringLiteral("notes.png")).toUtf8() + "\n");
        writeEntry(system, QStringLiteral("org.example.Mail"),
                   "[Desktop Entry]\nName=mail\nIcon=/nonexistent/mail.png\n");
        writeEntry(system, QStringLiteral("org.example.Zed"), "[Desktop Entry]\nName=Zed\n");
        // The mode has to be known to the manager: a rule whose mode is missing there is not shown
        // as a row.
        modes.addMode(email);
    }

    static void writeEntry(const QTemporaryDir& folder, const QString& id,
                           const QByteArray& content) {
        QFile file(
            folder.filePath(QStringLiteral("applications/") + id + QStringLiteral(".desktop")));
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }

    std::unique_ptr<PerAppModeSettingsView> makeView() {
        // The picker's applications come from this fixed list and not from the desktop, so the
        // offered names are the same on every machine. The view shares the store and the clock
        // with the test.
        auto view = std::make_unique<PerAppModeSettingsView>(
            modes, store,
            [] {
                return QList<RunningAppRecord>{
                    {QStringLiteral("org.example.Notes"), QStringLiteral("Notes"), std::nullopt},
                    {QStringLiteral("org.example.Mail"), QStringLiteral("mail"), std::nullopt},
                    {QStringLiteral("org.example.Zed"), QStringLiteral("Zed"), std::nullopt},
                };
            },
            clock);
        view->resize(560, view->sizeHint().height());
        return view;
    }

    // Writes the preference directly, for tests that need the section on but are not about the
    // switch.
    void setEnabled(bool on) { store->setBoolean(AppPreferencesKeys::perAppModeEnabled, on); }

    static QWidget* rulesGroup(const PerAppModeSettingsView& view) {
        return view.findChild<QWidget*>(QStringLiteral("perAppModeRules"));
    }

    static QStringList shownNames(const PerAppModeSettingsView& view) {
        QStringList names;
        // Reads the full name from a property and not from the label's text, so the checks do not
        // depend on what the label displays.
        for (const QLabel* name : view.findChildren<QLabel*>(QStringLiteral("perAppModeName"))) {
            names.append(name->property("fullName").toString());
        }
        return names;
    }

    static QWidget* ruleRow(const PerAppModeSettingsView& view, const QString& bundleId) {
        for (QWidget* row : view.findChildren<QWidget*>(QStringLiteral("perAppModeRule"))) {
            if (row->property("bundleId") == bundleId) {
                return row;
            }
        }
        // Null means that the app has no visible rule. The tests use the result directly, so they
        // ask only for apps whose row they expect.
        return nullptr;
    }

    void chooseInPicker(const PerAppModeSettingsView& view, const QString& name) {
        // A failed ASSERT in this helper leaves only the helper; the calling test goes on and
        // meets its own checks.
        RunningAppPickerView* picker = view.appPicker();
        ASSERT_NE(picker, nullptr);
        auto* rows = picker->findChild<QListWidget*>(QStringLiteral("runningAppPickerRows"));
        const QList<QListWidgetItem*> found = rows->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        // Item rectangles are in the viewport's coordinates and the viewport is the widget that
        // takes the mouse, so the click goes there and not to the list itself.
        clickAt(rows->viewport(), rows->visualItemRect(found.first()).center());
    }

    // The order of these members matters. The folders come before the variables and the store that
    // use their paths, and the store before the manager. Destruction runs the other way, so each
    // folder outlives what refers to it.
    QTemporaryDir home;
    QTemporaryDir system;
    const ScopedEnvironmentVariable dataHome{"XDG_DATA_HOME", home.path().toUtf8()};
    // The system's own folders stay last, where the icon theme lives.
    const ScopedEnvironmentVariable dataDirs{
        "XDG_DATA_DIRS", (system.path() + QStringLiteral(":/usr/local/share:/usr/share")).toUtf8()};
    QTemporaryDir settings;
    std::shared_ptr<UserDefaultsStore> store = std::make_shared<UserDefaultsStore>(
        settings.filePath(QStringLiteral("com.dantrel.direct.json")));
    ModeManager modes{store, AppDistributionChannel::direct};
    const TranscriptionMode email = customMode(QStringLiteral("Letters"));
    dantrel::test::ManualClock clock;
};

TEST_F(PerAppModeSettingsViewTests, TheSwitchShowsAndHidesTheRulesAndKeepsThem) {
    // The rule is stored while the feature is still off, so the row that appears later shows that
    // the switch only reveals rules and does not create them.
    modes.setMode(email, QStringLiteral("org.example.Zed"));
    const auto view = makeView();
    view->show();
    EXPECT_FALSE(rulesGroup(*view)->isVisible()) << "off: only the switch";

    view->findChild<QCheckBox*>()->click();
    EXPECT_TRUE(store->boolean(AppPreferencesKeys::perAppModeEnabled));
    // Advancing the manual clock lets the transition run to its end without waiting in real time;
    // the visibility is read only after that.
    clock.advance(1s);
    EXPECT_TRUE(rulesGroup(*view)->isVisible());
    EXPECT_EQ(shownNames(*view), QStringList{QStringLiteral("Zed")});

    view->findChild<QCheckBox*>()->click();
    clock.advance(1s);
    EXPECT_FALSE(rulesGroup(*view)->isVisible());
    EXPECT_EQ(modes.appModeMap().value(QStringLiteral("org.example.Zed")), email.id)
        << "switching off keeps the rules";
}

TEST_F(PerAppModeSettingsViewTests, WithoutRulesShowsTheEmptyState) {
    setEnabled(true);
    const auto view = makeView();
    view->show();
    const QWidget* empty = view->findChild<QWidget*>(QStringLiteral("perAppModeEmptyState"));
    ASSERT_NE(empty, nullptr);
    QStringList lines;
    for (const QLabel* line : empty->findChildren<QLabel*>()) {
        lines.append(line->text());
    }
    // Comparing the whole list also proves that the empty state holds no further label.
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("No app-specific modes configured yet."),
                           QStringLiteral("Add an app below to assign it a specific mode.")}));
    QApplication::processEvents();
    EXPECT_TRUE(dantrel::test::saveScreenshot(*view, QStringLiteral("PerAppModeRulesEmpty")));
}

TEST_F(PerAppModeSettingsViewTests, RowsAreNamedFromTheirEntriesAndSortedByCodePoint) {
    setEnabled(true);
    modes.setMode(email, QStringLiteral("org.example.Mail"));
    modes.setMode(email, QStringLiteral("org.example.Notes"));
    modes.setMode(email, QStringLiteral("org.example.Zed"));
    modes.setMode(email, QStringLiteral("com.vendor.uninstalled"));
    const auto view = makeView();
    // Until the section is shown the names come from the identifiers alone: "org.example.Mail"
    // gives "Mail", although its entry says "mail".
    EXPECT_EQ(shownNames(*view),
              (QStringList{QStringLiteral("Mail"), QStringLiteral("Notes"), QStringLiteral("Zed"),
                           QStringLiteral("uninstalled")}))
        << "before the section is on screen: the identities' last components";

    view->show();
    // Showing the section brings in the entries' names. Mail becomes "mail" and moves from first
    // to third place, because "m" (U+006D) comes after "Z" (U+005A). The app without an entry
    // keeps the last part of its identifier.
    EXPECT_EQ(shownNames(*view),
              (QStringList{QStringLiteral("Notes"), QStringLiteral("Zed"), QStringLiteral("mail"),
                           QStringLiteral("uninstalled")}))
        << "\".app\" removed; A-Z before a-z";
    const QWidget* notes = ruleRow(*view, QStringLiteral("org.example.Notes"));
    EXPECT_FALSE(notes->findChild<QLabel*>(QStringLiteral("perAppModeIcon"))
                     ->property("placeholder")
                     .toBool());
    // Two different ways to end up with a placeholder: an entry whose image file does not exist,
    // and an app with no entry at all.
    for (const char* placeholder : {"org.example.Mail", "com.vendor.uninstalled"}) {
        EXPECT_TRUE(ruleRow(*view, QString::fromLatin1(placeholder))
                        ->findChild<QLabel*>(QStringLiteral("perAppModeIcon"))
                        ->property("placeholder")
                        .toBool())
            << placeholder;
    }
    // Rows put in a shown layout appear at the next turn of the event loop.
    QApplication::processEvents();
    EXPECT_TRUE(dantrel::test::saveScreenshot(*view, QStringLiteral("PerAppModeRulesWithIcons")));
}

TEST_F(PerAppModeSettingsViewTests, EveryRowOffersEveryModeAndChangesItsRule) {
    setEnabled(true);
    modes.setMode(BuiltInModes::voice(), QStringLiteral("org.example.Zed"));
    const auto view = makeView();
    view->show();
    auto* picker = ruleRow(*view, QStringLiteral("org.example.Zed"))
                       ->findChild<QComboBox*>(QStringLiteral("perAppModePicker"));
    QStringList offered;
    for (int index = 0; index < picker->count(); ++index) {
        offered.append(picker->itemText(index));
    }
    QStringList expected;
    // The expected names come from the manager, so the test holds for whatever set of modes it
    // has, in the manager's order.
    for (const TranscriptionMode& mode : modes.modes()) {
        expected.append(mode.name);
    }
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(picker->currentText(), BuiltInModes::voice().name);

    const int emailIndex = picker->findData(email.id);
    picker->setCurrentIndex(emailIndex);
    // Qt emits activated only when the user chooses an entry, not on setCurrentIndex, so the test
    // emits it to stand for the user's choice.
    Q_EMIT picker->activated(emailIndex);
    EXPECT_EQ(modes.appModeMap().value(QStringLiteral("org.example.Zed")), email.id);
}

TEST_F(PerAppModeSettingsViewTests, AddingTakesTheActiveModeAndRemovingForgetsTheName) {
    setEnabled(true);
    // The active mode is set before anything is added, since a new rule takes the mode that is
    // active at that moment.
    modes.setActiveMode(email);
    const auto view = makeView();
    view->show();

    view->findChild<QPushButton*>(QStringLiteral("perAppModeAddButton"))->click();
    chooseInPicker(*view, QStringLiteral("Notes"));
    EXPECT_EQ(modes.appModeMap().value(QStringLiteral("org.example.Notes")), email.id);
    EXPECT_EQ(view->appPicker(), nullptr) << "the choice closes the picker";
    EXPECT_EQ(shownNames(*view), QStringList{QStringLiteral("Notes")});
    EXPECT_FALSE(view->cachedIcon(QStringLiteral("org.example.Notes")).isNull());

    // The entry gets a new name and loses its icon while the rule still exists. If the section
    // kept what it had read before, the last checks would find "Notes" and its old image.
    writeEntry(home, QStringLiteral("org.example.Notes"), "[Desktop Entry]\nName=Jotter\n");
    ruleRow(*view, QStringLiteral("org.example.Notes"))
        ->findChild<QPushButton*>(QStringLiteral("perAppModeRemoveButton"))
        ->click();
    EXPECT_FALSE(modes.appModeMap().contains(QStringLiteral("org.example.Notes")));
    EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("perAppModeEmptyState")), nullptr);

    view->findChild<QPushButton*>(QStringLiteral("perAppModeAddButton"))->click();
    // The picker still calls the app "Notes" because its list is fixed; only the rule row takes
    // its name from the rewritten entry.
    chooseInPicker(*view, QStringLiteral("Notes"));
    EXPECT_EQ(shownNames(*view), QStringList{QStringLiteral("Jotter")})
        << "resolved afresh after the removal";
    EXPECT_TRUE(view->cachedIcon(QStringLiteral("org.example.Notes")).isNull());
}

TEST_F(PerAppModeSettingsViewTests, RulesOfDeletedModesAreHiddenAndTheirAppsOfferedAgain) {
    setEnabled(true);
    const TranscriptionMode gone = customMode(QStringLiteral("Gone"));
    modes.addMode(gone);
    // The rule has to be made while the mode still exists; deleting the mode afterwards leaves a
    // rule that points to nothing.
    modes.setMode(gone, QStringLiteral("org.example.Mail"));
    modes.setMode(email, QStringLiteral("org.example.Zed"));
    modes.deleteMode(gone);
    const auto view = makeView();
    view->show();
    EXPECT_EQ(shownNames(*view), QStringList{QStringLiteral("Zed")});
    EXPECT_EQ(modes.appModeMap().value(QStringLiteral("org.example.Mail")), gone.id)
        << "the hidden rule stays";

    view->findChild<QPushButton*>(QStringLiteral("perAppModeAddButton"))->click();
    auto* rows = view->appPicker()->findChild<QListWidget*>(QStringLiteral("runningAppPickerRows"));
    QStringList offered;
    for (int index = 0; index < rows->count(); ++index) {
        offered.append(rows->item(index)->text());
    }
    // Zed is missing because it has a visible rule. Mail is offered although the map still holds
    // an entry for it, since otherwise the user could neither see nor replace that rule.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Notes"), QStringLiteral("mail")}));
    chooseInPicker(*view, QStringLiteral("mail"));
    // Choosing the app replaces the leftover rule in place, so the identifier now maps to the
    // active mode and the row appears.
    EXPECT_EQ(modes.appModeMap().value(QStringLiteral("org.example.Mail")), modes.activeMode().id);
    EXPECT_EQ(shownNames(*view), (QStringList{QStringLiteral("Zed"), QStringLiteral("mail")}));
}

} // namespace perAppModeSettingsViewTests
} // namespace
} // namespace velmora
