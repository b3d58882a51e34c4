/*
 * Exercises ModelRow, one model's line in a list: which action area it shows, what its buttons
 * call, how deletion is confirmed, and how its colours and columns behave. The fixture builds a
 * shown row whose callbacks raise counters, and tests walk that row through states with
 * setState(). Deleting takes two steps, a press on the row and then an answer in a message box,
 * and the box goes away only once the event loop runs, so those tests wait for it before they
 * count. Two colour helpers work out the contrast of the text a damaged row shows. Several tests
 * also save a screenshot of what they built.
 */
#include "Design/ComponentTestSupport.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/TagBadge.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Views/Settings/Speech/ModelRow.h"
#include "Velmora/Views/Settings/Speech/RatingBar.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>

namespace velmora {
namespace {
namespace modelRowTests {

// WCAG's contrast of two opaque colours.
double contrast(const QColor& first, const QColor& second) {
    // Relative luminance, from 0 for black to 1 for white. Alpha is ignored, which is why a
    // translucent tint has to go through over() first.
    const auto luminance = [](const QColor& color) {
        // Turns an sRGB channel into linear light, as the weights below expect. A channel of 0.5
        // comes out near 0.214, so averaging the raw values would misjudge mid tones.
        const auto linear = [](double channel) {
            return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
               0.0722 * linear(color.blueF());
    };
    const double a = luminance(first);
    const double b = luminance(second);
    // Putting the lighter colour on top makes the order of the arguments irrelevant and the result
    // at least 1. Black on white gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// `top` (with its alpha) drawn over the opaque `bottom`.
QColor over(const QColor& top, const QColor& bottom) {
    // With an alpha of 0.05 each channel is 5% of top and 95% of bottom. The result is opaque, as
    // contrast() needs.
    const double alpha = top.alphaF();
    const auto mix = [alpha](double upper, double lower) {
        return upper * alpha + lower * (1.0 - alpha);
    };
    return QColor::fromRgbF(static_cast<float>(mix(top.redF(), bottom.redF())),
                            static_cast<float>(mix(top.greenF(), bottom.greenF())),
                            static_cast<float>(mix(top.blueF(), bottom.blueF())));
}

using State = ModelRow::State;
using Shown = ModelRow::ActionState;

// Rows hold callbacks into this object and are handed its clock, so they must be gone before it
// is; the tests keep them as locals.
class ModelRowTests : public ::testing::Test {
protected:
    // The machine's clock, for what animates in real time.
    BootTimeClock machineClock_;

    // A row in a window of its own, counting what each button asks for.
    std::unique_ptr<ModelRow> makeRow(const WhisperModel& model, const State& state,
                                      bool isCompact = false) {
        ModelRow::Actions actions{
            .onDownload = [this] { ++downloads; },
            .onDelete = [this] { ++deletions; },
            .onSelect = [this] { ++selections; },
            .onCancel = [this] { ++cancellations; },
        };
        auto row =
            std::make_unique<ModelRow>(model, state, isCompact, std::move(actions), machineClock_);
        // A width of 640 is the starting point for the non-compact tests. The events are run so
        // that geometry and visibility are settled when the row is returned.
        row->resize(640, row->sizeHint().height());
        row->show();
        QCoreApplication::processEvents();
        return row;
    }

    // Looks at the child relative to the row, so a hidden parent in between counts as hidden. An
    // unknown name gives false as well.
    static bool shows(const ModelRow& row, const char* name) {
        const auto* child = row.findChild<QWidget*>(QString::fromLatin1(name));
        return child != nullptr && child->isVisibleTo(&row);
    }

    // Returns a copy, so a test may change it without touching the catalogue, as the long name
    // test does.
    static WhisperModel small() {
        return *WhisperModelCatalog::model(QStringLiteral("ggml-small"));
    }

    test::DesignSystemScope design;
    int downloads = 0;
    int deletions = 0;
    int selections = 0;
    int cancellations = 0;
};

TEST_F(ModelRowTests, ShowsOneActionAreaAndADownloadWinsOverEveryOtherState) {
    struct Case {
        const char* name;
        State state;
        Shown shown;
        const char* visible;
    };
    // Whether a progress value is present decides on downloading, not its size: 0.0 already counts
    // and 1.0 still does, while a state without one falls through to active, downloaded or not
    // downloaded.
    const Case cases[] = {
        {"not downloaded", {}, Shown::notDownloaded, "downloadButton"},
        {"downloaded", {.isDownloaded = true}, Shown::downloaded, "downloadedGroup"},
        {"active", {.isDownloaded = true, .isActive = true}, Shown::active, "activeCheckmark"},
        {"downloading", {.downloadProgress = 0.0}, Shown::downloading, "downloadingGroup"},
        {"downloading while downloaded",
         {.isDownloaded = true, .downloadProgress = 0.4},
         Shown::downloading,
         "downloadingGroup"},
        {"downloading while active",
         {.isDownloaded = true, .isActive = true, .downloadProgress = 1.0},
         Shown::downloading,
         "downloadingGroup"},
    };
    const char* const groups[] = {"downloadButton", "downloadedGroup", "activeCheckmark",
                                  "downloadingGroup"};
    for (const Case& c : cases) {
        // A new row for each case, so nothing left over from an earlier state can make a later one
        // pass.
        const std::unique_ptr<ModelRow> row = makeRow(small(), c.state);
        EXPECT_EQ(row->actionState(), c.shown) << c.name;
        for (const char* group : groups) {
            EXPECT_EQ(shows(*row, group), std::string_view(group) == c.visible)
                << c.name << ": " << group;
        }
    }
}

TEST_F(ModelRowTests, EachButtonCallsItsOwnActionOnce) {
    // One row is taken through the states a user would see: not downloaded, downloading,
    // downloaded, active. The children are looked up after each change, when their group is the
    // one on show.
    const std::unique_ptr<ModelRow> fresh = makeRow(small(), {});
    auto* download = fresh->findChild<QPushButton*>(QStringLiteral("downloadButton"));
    EXPECT_EQ(download->toolTip(), QStringLiteral("Download this model"));
    download->click();
    EXPECT_EQ(downloads, 1);

    fresh->setState({.downloadProgress = 0.25});
    // A quarter of the progress is a quarter of the bar's range, whatever maximum the row chose:
    // with 1000 it would be 250.
    EXPECT_EQ(fresh->progressBar().value(), fresh->progressBar().maximum() / 4);
    EXPECT_EQ(fresh->progressBar().width(), ModelRow::progressBarWidth);
    auto* cancel = fresh->findChild<QPushButton*>(QStringLiteral("cancelDownloadButton"));
    EXPECT_EQ(cancel->toolTip(), QStringLiteral("Cancel download"));
    EXPECT_EQ(cancel->accessibleName(), QStringLiteral("Cancel download"));
    cancel->click();
    EXPECT_EQ(cancellations, 1);

    fresh->setState({.isDownloaded = true});
    auto* use = fresh->findChild<QPushButton*>(QStringLiteral("useButton"));
    EXPECT_EQ(use->text(), QStringLiteral("Use"));
    EXPECT_EQ(use->toolTip(), QStringLiteral("Switch to this model"));
    use->click();
    EXPECT_EQ(selections, 1);
    // The one download and the one cancellation from above. Pressing Use must add nothing here,
    // and a deletion would show up as well.
    EXPECT_EQ(downloads + deletions + cancellations, 2);

    fresh->setState({.isDownloaded = true, .isActive = true});
    EXPECT_EQ(fresh->findChild<QLabel*>(QStringLiteral("activeCheckmark"))->accessibleName(),
              QStringLiteral("Active model"));
    // The name's colour is read from the palette, where this label carries it.
    EXPECT_EQ(fresh->findChild<VLTruncatedText*>(QStringLiteral("modelName"))
                  ->palette()
                  .color(QPalette::WindowText),
              VLColor::primary());
    EXPECT_EQ(fresh->backgroundColor(), VLColor::withOpacity(VLColor::primary(), 0.05));
}

// Adds the first half of a deletion to the row fixture. The tests answer the box themselves.
class ModelRowDeleteTests : public ModelRowTests {
protected:
    // Needs a state that offers the trash button, such as downloaded. Returns null if no box
    // opened, so callers assert on it. The pointer is good only until the box closes; a test that
    // looks at it later has to guard it.
    QMessageBox* pressTrash(ModelRow& row) {
        auto* trash = row.findChild<QPushButton*>(QStringLiteral("deleteButton"));
        EXPECT_EQ(trash->toolTip(), QStringLiteral("Delete this model"));
        EXPECT_EQ(trash->accessibleName(), QStringLiteral("Delete model"));
        // click() runs the connected code before it returns, so the box can be read right after.
        // The row therefore must not run the box in a blocking loop of its own: that would hold
        // the test here until someone answered.
        trash->click();
        return row.deleteConfirmation();
    }
};

TEST_F(ModelRowDeleteTests, TrashAsksFirstAndOnlyDeleteDeletesOnce) {
    const WhisperModel model = small();
    const std::unique_ptr<ModelRow> row = makeRow(model, {.isDownloaded = true});
    QMessageBox* box = pressTrash(*row);
    ASSERT_NE(box, nullptr);
    // The press alone must not delete anything; only the answer in the box may.
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(box->text(), QStringLiteral("Delete Small?"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("This model (") + model.sizeDescription() +
                  QStringLiteral(") will be removed from disk. You can re-download it later."));
    const QList<QAbstractButton*> buttons = box->buttons();
    // Exactly two answers, cancel and delete; a third button would be a way out that this test
    // does not cover.
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_NE(box->findChild<QPushButton*>(QStringLiteral("cancelDeleteButton")), nullptr);
    box->findChild<QPushButton*>(QStringLiteral("cancelDeleteButton"))->click();
    // The row lets go of the box through the event loop, not necessarily within click(). Waiting
    // here makes the next press open a new box instead of finding the old one.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return !row->deleteConfirmation(); }));
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(row->actionState(), Shown::downloaded);

    // After a cancel the question can be asked again. The old pointer is replaced, not reused.
    box = pressTrash(*row);
    ASSERT_NE(box, nullptr);
    box->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        dantrel::test::saveScreenshot(*box, QStringLiteral("settings-model-row-delete-alert")));
    box->findChild<QPushButton*>(QStringLiteral("confirmDeleteButton"))->click();
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return !row->deleteConfirmation(); }));
    // Counted after the box has gone, so a second call made while it closes would be caught too.
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(downloads + selections + cancellations, 0);
}

TEST_F(ModelRowDeleteTests, TheAlertGoesWithTheTrashButton) {
    const std::unique_ptr<ModelRow> row = makeRow(small(), {.isDownloaded = true});
    // A QPointer turns null when the box is destroyed. The wait below accepts either outcome,
    // deleted or merely hidden, and a plain pointer would dangle in the first.
    QPointer<QMessageBox> box = pressTrash(*row);
    ASSERT_TRUE(box);
    // A download starts elsewhere: the row no longer offers deletion.
    row->setState({.isDownloaded = true, .downloadProgress = 0.1});
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return !box || !box->isVisible(); }));
    EXPECT_EQ(row->deleteConfirmation(), nullptr);
    // A box closed by the row itself is not a yes.
    EXPECT_EQ(deletions, 0);
}

TEST_F(ModelRowDeleteTests, ADamagedModelSaysItWouldNotLoadAndOffersDownloadAgainAndDelete) {
    // Damaged is set together with active to show that it takes precedence: the checkmark must not
    // appear beside the warning.
    const std::unique_ptr<ModelRow> row =
        makeRow(small(), {.isDownloaded = true, .isActive = true, .isDamaged = true});
    EXPECT_EQ(row->actionState(), Shown::damaged);
    EXPECT_TRUE(shows(*row, "loadFailureGroup"));
    for (const char* hidden :
         {"downloadingGroup", "downloadButton", "downloadedGroup", "activeCheckmark"}) {
        EXPECT_FALSE(shows(*row, hidden)) << hidden;
    }
    EXPECT_EQ(row->findChild<VLLabel*>(QStringLiteral("loadFailureNote"))->text(),
              QStringLiteral("Would not load"));
    // Readable on every surface a row lies on, the lightest under the
    // active row's tint: WCAG's 4.5:1 for text of this size.
    const QColor note = row->findChild<VLLabel*>(QStringLiteral("loadFailureNote"))->color();
    EXPECT_EQ(note, ModelRow::loadFailureColor());
    // The tint is blended onto each surface before measuring. For light text on a background of
    // luminance 0.01, 4.5:1 asks for a text luminance of at least 4.5 × 0.06 − 0.05 = 0.22.
    for (const QColor& surface :
         {VLColor::surface(), VLColor::surfaceElevated(), VLColor::surfaceRaised()}) {
        const QColor tinted = over(VLColor::withOpacity(VLColor::primary(), 0.05), surface);
        EXPECT_GE(contrast(note, tinted), 4.5) << surface.name().toStdString();
    }
    auto* again = row->findChild<QPushButton*>(QStringLiteral("downloadAgainButton"));
    auto* remove = row->findChild<QPushButton*>(QStringLiteral("deleteDamagedButton"));
    EXPECT_EQ(again->text(), QStringLiteral("Download again"));
    EXPECT_EQ(remove->text(), QStringLiteral("Delete"));
    row->setMarked(true);
    EXPECT_TRUE(dantrel::test::saveScreenshot(*row, QStringLiteral("settings-model-row-damaged")));

    // Downloading again goes through the same callback as a first download, so it raises the same
    // counter.
    again->click();
    EXPECT_EQ(downloads, 1);
    // Deleting a damaged model asks for confirmation like the trash button does, and counts only
    // after the box is answered.
    remove->click();
    ASSERT_NE(row->deleteConfirmation(), nullptr);
    row->deleteConfirmation()
        ->findChild<QPushButton*>(QStringLiteral("confirmDeleteButton"))
        ->click();
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return !row->deleteConfirmation(); }));
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(selections + cancellations, 0);

    // Loaded again, the row is an ordinary active one.
    row->setState({.isDownloaded = true, .isActive = true});
    EXPECT_FALSE(shows(*row, "loadFailureGroup"));
    EXPECT_TRUE(shows(*row, "activeCheckmark"));
}

TEST_F(ModelRowTests, ALongNameWrapsToTwoLinesAndTheColumnsHold) {
    WhisperModel model = small();
    model.displayName = QString(200, QLatin1Char('w'));
    // Puts a space at 9, 19 and so on up to 199, which leaves twenty words of nine letters.
    // Without the spaces there would be nowhere to break between words.
    for (int at = 9; at < model.displayName.size(); at += 10) {
        model.displayName[at] = QLatin1Char(' ');
    }
    const std::unique_ptr<ModelRow> row =
        makeRow(model, {.isDownloaded = true, .isRecommended = true});
    // heightForWidth() is -1 for a widget whose height does not depend on its width; 90 stands in
    // then, so the row never gets a negative height.
    row->resize(560, row->heightForWidth(560) > 0 ? row->heightForWidth(560) : 90);
    // Carries out pending layout requests now, so the widths read below belong to the new size.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    auto* name = row->findChild<VLTruncatedText*>(QStringLiteral("modelName"));
    // The label keeps the whole name and draws a shortened one. What it draws must end in an
    // ellipsis (U+2026) and take two lines at the width it was given.
    EXPECT_EQ(name->fullText(), model.displayName);
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
    EXPECT_EQ(VLTruncatedText::lineCount(name->text(), name->font(), name->width()), 2);
    EXPECT_EQ(row->findChild<QWidget*>(QStringLiteral("ratingStack"))->width(),
              ModelRow::ratingColumnWidth);
    EXPECT_EQ(row->findChild<QWidget*>(QStringLiteral("actionArea"))->width(),
              ModelRow::actionColumnWidth);
    // At a width of 560 the action column may reach 544 at most. A long name has to give way
    // itself instead of pushing the buttons out.
    EXPECT_LE(row->findChild<QWidget*>(QStringLiteral("actionArea"))->geometry().right(),
              row->width() - 16);
    EXPECT_TRUE(
        row->findChild<TagBadge*>(QStringLiteral("recommendedBadge"))->isVisibleTo(row.get()));
    EXPECT_TRUE(
        dantrel::test::saveScreenshot(*row, QStringLiteral("settings-model-row-long-name")));
}

TEST_F(ModelRowTests, HoverTintsEveryRowButTheActiveOne) {
    // The pointer is the display's: another test moving it would end the hover.
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    const std::unique_ptr<ModelRow> row = makeRow(small(), {.isDownloaded = true});
    // Starts from a known state: the pointer may happen to lie over the row when it is shown. Full
    // transparency means no hover tint.
    test::sendLeave(*row);
    ASSERT_TRUE(
        dantrel::test::runEventLoopUntil([&] { return row->backgroundColor().alpha() == 0; }));
    test::sendEnter(*row);
    // The tint is waited for, not read at once, because it may take a few turns of the event loop
    // to arrive.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return row->backgroundColor() == VLColor::withOpacity(VLColor::surface(), 0.5); }));
    // The row is still hovered when it becomes active, and the active tint must replace the hover
    // tint immediately, hence no wait. The leave that follows must not clear it.
    row->setState({.isDownloaded = true, .isActive = true});
    EXPECT_EQ(row->backgroundColor(), VLColor::withOpacity(VLColor::primary(), 0.05));
    test::sendLeave(*row);
    EXPECT_EQ(row->backgroundColor(), VLColor::withOpacity(VLColor::primary(), 0.05));
}

TEST_F(ModelRowTests, CompactLayoutPutsTheRatingsUnderTheName) {
    const std::unique_ptr<ModelRow> row = makeRow(small(), {.isDownloaded = true}, true);
    row->resize(320, row->sizeHint().height());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QWidget* info = row->findChild<QWidget*>(QStringLiteral("modelInfo"));
    const QWidget* ratings = row->findChild<QWidget*>(QStringLiteral("ratingStack"));
    const QWidget* actions = row->findChild<QWidget*>(QStringLiteral("actionArea"));
    // y() is relative to each widget's own parent, and these may have different ones. Mapping to
    // the row gives positions that can be compared.
    const auto top = [&](const QWidget* widget) {
        return widget->mapTo(row.get(), QPoint()).y();
    };
    EXPECT_GT(top(ratings), top(info));
    // The actions stay level with the name while the ratings move below it, so only the rating
    // column leaves the line.
    EXPECT_EQ(top(actions), top(info));
    // The fixed column width belongs to the wide layout; stacked ratings take another.
    EXPECT_NE(ratings->width(), ModelRow::ratingColumnWidth);
    EXPECT_TRUE(dantrel::test::saveScreenshot(*row, QStringLiteral("settings-model-row-compact")));
}

TEST_F(ModelRowTests, ScreenshotOfEachActionState) {
    QWidget list;
    auto* column = new QVBoxLayout(&list);
    column->setSpacing(1);
    // Drawn from top to bottom in this order, with a gap of one pixel between rows.
    const State states[] = {
        {},
        {.downloadProgress = 0.4},
        {.isDownloaded = true, .isRecommended = true},
        {.isDownloaded = true, .isActive = true},
    };
    for (const State& state : states) {
        // The layout hands each row to list, which deletes it. Empty actions are enough, since no
        // button is pressed.
        column->addWidget(new ModelRow(small(), state, false, {}, machineClock_));
    }
    list.resize(640, list.sizeHint().height());
    list.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dantrel::test::saveScreenshot(list, QStringLiteral("settings-model-rows")));
}

} // namespace modelRowTests
} // namespace
} // namespace velmora
