/*
 * Runs the import panel for real and ends it from inside its own modal loop. `presentImporter`
 * does not return until the panel closes, so each test first creates a PanelDriver, whose timer
 * fires within that loop, finds the panel and acts on it. The `transcriber` callback stores the
 * path it gets in `chosen` and returns a preset answer, so a test can compare what the panel
 * handed on with what `presentImporter` returned.
 */
#include "Support/EventLoopWait.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Views/FileImportSupport.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace velmora {
namespace {

// Drives the import panel once it is up, from the panel's own event loop:
// `act` gets the panel and ends it through its widgets.
class PanelDriver {
public:
    // Polling starts at once, so the driver has to exist before `presentImporter` blocks.
    explicit PanelDriver(std::function<void(QFileDialog&)> act) : act_(std::move(act)) {
        QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] {
            auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // At an early tick the panel may not be up yet; the next one, 5 ms later, looks again.
            if (panel == nullptr || !panel->isVisible()) {
                return;
            }
            // Stopped before `act_` runs, because the panel can stay open afterwards, as in the
            // folder test, and another tick would act on it twice.
            poll_.stop();
            act_(*panel);
        });
        poll_.start(std::chrono::milliseconds(5));
    }

private:
    std::function<void(QFileDialog&)> act_;
    QTimer poll_;
};

class FileImportSupportTest : public testing::Test {
protected:
    // The file has to exist, as the panel takes existing files only. Its content is not read here:
    // the transcriber just notes the path.
    QString audioFile(const QString& name) const {
        const QString path = folder.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("RIFF");
        return path;
    }
    // The closure keeps `this`, so it must not outlive the fixture.
    std::function<bool(const std::filesystem::path&)> transcriber(bool answer) {
        return [this, answer](const std::filesystem::path& file) {
            chosen.push_back(file);
            return answer;
        };
    }

    const test::DesignSystemScope design;
    QTemporaryDir folder;
    std::vector<std::filesystem::path> chosen;
};

TEST_F(FileImportSupportTest, ThePanelOffersOneAudioOrVideoFileAndCancelStartsNothing) {
    // The checks sit in a callback; without this flag the test could pass although they never ran.
    bool inspected = false;
    const PanelDriver driver([&](QFileDialog& panel) {
        EXPECT_EQ(panel.windowTitle(), QStringLiteral("Import to Transcripts"));
        EXPECT_EQ(panel.labelText(QFileDialog::Accept), QStringLiteral("Import to Transcripts"));
        EXPECT_EQ(panel.fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(panel.acceptMode(), QFileDialog::AcceptOpen);
        // Qt's own dialog is needed for the widget lookups: a native one has no child widgets to
        // find.
        EXPECT_TRUE(panel.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(panel.windowModality(), Qt::ApplicationModal);
        auto* message = panel.findChild<QLabel*>(QStringLiteral("importPanelMessage"));
        EXPECT_TRUE(message != nullptr && message->isVisible());
        if (message != nullptr) {
            EXPECT_EQ(message->text(),
                      QStringLiteral("Choose one saved audio or video file for a transcript. Use "
                                     "Meetings for call recordings that need summaries and action "
                                     "items."));
        }
        // value(0) is an empty string if there is no filter, so the pattern checks fail instead of
        // reading past the end.
        const QString filter = panel.nameFilters().value(0);
        for (const char* pattern : {"*.wav", "*.mp3", "*.m4a", "*.flac", "*.mp4", "*.mov"}) {
            EXPECT_TRUE(filter.contains(QString::fromLatin1(pattern))) << pattern;
        }
        EXPECT_FALSE(filter.contains(QStringLiteral("*.txt")));
        dantrel::test::saveScreenshot(panel, QStringLiteral("transcripts-import-panel"));
        inspected = true;
        panel.reject();
    });
    // The transcriber would answer true, so false can only come from the cancelled panel.
    EXPECT_FALSE(FileImportSupport::presentImporter(transcriber(true)));
    EXPECT_TRUE(inspected);
    EXPECT_TRUE(chosen.empty());
}

TEST_F(FileImportSupportTest, TheChosenFileIsHandedOnAndItsAnswerReturned) {
    const QString take = audioFile(QStringLiteral("take one.wav"));
    // Both answers are tried, so a constant result cannot pass.
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        chosen.clear();
        const PanelDriver driver([&](QFileDialog& panel) {
            panel.setDirectory(folder.path());
            // The object names "fileNameEdit" and "buttonBox" belong to Qt's own file dialog.
            auto* name = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->insert(take);
            auto* buttons = panel.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            ASSERT_NE(buttons, nullptr);
            QPushButton* open = buttons->button(QDialogButtonBox::Open);
            ASSERT_NE(open, nullptr);
            EXPECT_EQ(open->text(), QStringLiteral("Import to Transcripts"));
            open->click();
        });
        EXPECT_EQ(FileImportSupport::presentImporter(transcriber(answer)), answer);
        ASSERT_EQ(chosen.size(), 1U);
        EXPECT_EQ(chosen.front(), std::filesystem::path(take.toStdString()));
    }
}

TEST_F(FileImportSupportTest, AFolderIsNotAcceptedAsTheFile) {
    QDir(folder.path()).mkdir(QStringLiteral("Recordings"));
    const PanelDriver driver([&](QFileDialog& panel) {
        panel.setDirectory(folder.path());
        auto* name = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->insert(folder.filePath(QStringLiteral("Recordings")));
        auto* buttons = panel.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        // Accepting a folder opens it instead of choosing it.
        buttons->button(QDialogButtonBox::Open)->click();
        // The click leaves the panel open on the folder, so it is rejected on the next pass of the
        // loop; otherwise `presentImporter` would not return. With the panel as context, the call
        // is dropped if the panel goes first.
        QTimer::singleShot(0, &panel, [&panel] { panel.reject(); });
    });
    EXPECT_FALSE(FileImportSupport::presentImporter(transcriber(true)));
    EXPECT_TRUE(chosen.empty());
}

} // namespace
} // namespace velmora
