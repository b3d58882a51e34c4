/*
 * Shows the models settings view over a temporary models folder and a local HTTP hub, and checks
 * when the getting-started section appears and what its download button asks for. Model files are
 * placed in or removed from the folder, the model manager scans or deletes, and the view is
 * expected to follow the manager's list. The model library is replaced by a labelled stub,
 * registered before the view is built. A download runs the other way: from the button through the
 * manager to the hub, which records the file name requested.
 */
#include "Design/ComponentTestSupport.h"
#include "SettingsViewTestSupport.h"
#include "Support/EventLoopWait.h"
#include "Support/GgmlWhisperModelWriter.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/RunTask.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/Settings/ModelsSettingsView.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SettingsSectionName.h"
#include "VelmoraCore/Engines/Selection/LocalModelProfile.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "Views/RootViewServices.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace velmora {
namespace {

// A model hub on 127.0.0.1 that serves one small, well-formed model under
// any file name and remembers the names asked for.
class RecordingModelHub {
public:
    // The writer only writes to a path, so the model goes through a temporary file into memory.
    // The stream is destroyed before the folder, so the file is closed by the time the folder is
    // removed, and requests are answered from body_ alone.
    RecordingModelHub() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("model.bin"));
        dantrel::test::GgmlWhisperModelWriter().write(path.toStdString());
        // Binary mode keeps the bytes unchanged on platforms that translate line endings.
        std::ifstream in(path.toStdString(), std::ios::binary);
        body_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The group takes everything after /hub/, so any file name matches and gets the same body.
        server_.routes().Get(R"(/hub/(.+))",
                             [this](const httplib::Request& request, httplib::Response& response) {
                                 {
                                     // Handlers run on the server's own threads while the test
                                     // reads the list, hence the lock. It covers the list only:
                                     // body_ is filled before the server starts and not changed
                                     // afterwards.
                                     const std::lock_guard lock(mutex_);
                                     requested_.push_back(request.matches[1]);
                                 }
                                 response.set_content(body_, "application/octet-stream");
                             });
        // Comes last, so that no request can arrive before the body and the route are in place.
        server_.start();
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1/hub").arg(server_.port()); }

    // Returns a copy made under the lock, so the caller can compare it while further requests come
    // in.
    std::vector<std::string> requested() const {
        const std::lock_guard lock(mutex_);
        return requested_;
    }

private:
    std::string body_;
    // Mutable so that the const requested() can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> requested_;
    // Declared last and therefore destroyed first, while the members its handler uses still exist.
    dantrel::test::LoopbackHttpServer server_;
};

class ModelsSettingsViewTests : public ::testing::Test {
protected:
    ModelsSettingsViewTests() {
        // Stands in for the real library; the object name is how the tests find it in the view.
        library.registry.add(SettingsSectionName::modelSettings, [](const SettingsSectionContext&) {
            auto label = std::make_unique<QLabel>(QStringLiteral("library"));
            label->setObjectName(QStringLiteral("modelLibrary"));
            return label;
        });
        // The environment carries plain pointers to fixture members, so these have to outlive the
        // view.
        view = std::make_unique<ModelsSettingsView>(SettingsPageEnvironment{
            .services = &services.views(),
            .modelManager = models.manager.get(),
            .sections = &library.registry,
            .machine = machine,
        });
        view->resize(640, 420);
        view->show();
        // Runs the events posted by showing the view, so that the tests read settled geometry.
        QCoreApplication::processEvents();
    }

    // Puts a well-formed file for the catalogue model into the models folder.
    void placeModel(const WhisperModel& model) {
        // Only writes the file. The manager learns of it at the next loadAvailableModels().
        dantrel::test::GgmlWhisperModelWriter().write(
            (models.modelsFolder() + QLatin1Char('/') + model.name).toStdString());
    }

    // Asks whether the section itself was hidden, which does not depend on the window being
    // visible.
    bool gettingStartedShown() const { return !view->gettingStartedSection().isHidden(); }

    // A fixed machine, so the recommendation is the same wherever the tests run.
    static inline const SystemCapabilityProfile machine{
        .isAppleSilicon = true, .memoryGB = 16, .logicalCPUCount = 8};
    test::DesignSystemScope design;
    RecordingModelHub hub;
    // Needs the hub's address, so the hub must be declared, and thereby started, before it.
    test::TemporaryModelManager models{hub.base()};
    test::RecordingSectionRegistry library{QStringList{}};
    const test::RootViewServices services;
    // Declared last so that it goes first on teardown, before the services, registry and manager
    // it points to.
    std::unique_ptr<ModelsSettingsView> view;
};

TEST_F(ModelsSettingsViewTests, OffersTheRecommendedProfileWhileNoModelIsDownloaded) {
    // Sixteen gigabytes take the accurate profile.
    EXPECT_EQ(view->recommendedProfile(), LocalModelProfile::accurate());
    ASSERT_TRUE(gettingStartedShown());
    const SSection& section = view->gettingStartedSection();
    EXPECT_EQ(section.title(), QStringLiteral("Getting Started"));
    ASSERT_NE(section.footerLabel(), nullptr);
    EXPECT_EQ(section.footerLabel()->text(),
              QStringLiteral("Dantrel needs at least one voice quality profile before first "
                             "dictation on this computer."));
    const auto* heading = view->findChild<VLLabel*>(QStringLiteral("gettingStartedHeading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), QStringLiteral("Download your first voice quality profile"));
    const auto* line = view->findChild<VLLabel*>(QStringLiteral("gettingStartedRecommendation"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("Accurate is the best first profile for most workflows "
                                           "and downloads Large V3 Turbo."));
    EXPECT_EQ(view->downloadButton().text(), QStringLiteral("Download Accurate"));
    EXPECT_EQ(view->downloadButton().cursor().shape(), Qt::PointingHandCursor);

    // The library stands under it, always.
    const QWidget* libraryView = view->findChild<QLabel*>(QStringLiteral("modelLibrary"));
    ASSERT_NE(libraryView, nullptr);
    // QRect::bottom() is the last row inside the rectangle, so one is added to reach the first row
    // below it. The gap is measured from there.
    EXPECT_EQ(libraryView->y(), section.geometry().bottom() + 1 + ModelsSettingsView::spacing);
    EXPECT_TRUE(dantrel::test::saveScreenshot(*view, QStringLiteral("settings-getting-started")));
}

TEST_F(ModelsSettingsViewTests, GoesWithTheFirstModelAndReturnsAfterTheLastIsDeleted) {
    const WhisperModel tiny = *WhisperModelCatalog::model(QStringLiteral("ggml-tiny"));
    placeModel(tiny);
    models.manager->loadAvailableModels();
    QCoreApplication::processEvents();
    EXPECT_FALSE(gettingStartedShown());
    EXPECT_NE(view->findChild<QLabel*>(QStringLiteral("modelLibrary")), nullptr);

    const WhisperModel base = *WhisperModelCatalog::model(QStringLiteral("ggml-base"));
    placeModel(base);
    models.manager->loadAvailableModels();
    // One of two models is deleted here. The base model is still in the folder, so the section
    // must stay hidden.
    dantrel::test::runTask(models.manager->deleteModel(tiny));
    EXPECT_FALSE(gettingStartedShown());

    dantrel::test::runTask(models.manager->deleteModel(base));
    ASSERT_TRUE(models.manager->downloadedModels().isEmpty());
    EXPECT_TRUE(gettingStartedShown());

    // A file removed behind the manager's back counts at the next scan.
    placeModel(tiny);
    // No events are run between this scan and the check, so the view has to react during the call
    // itself.
    models.manager->loadAvailableModels();
    EXPECT_FALSE(gettingStartedShown());
    // Removing the file tells the manager nothing; the section returns because of the scan that
    // follows.
    ASSERT_TRUE(QFile::remove(models.modelsFolder() + QLatin1Char('/') + tiny.name));
    models.manager->loadAvailableModels();
    EXPECT_TRUE(gettingStartedShown());
}

TEST_F(ModelsSettingsViewTests, DownloadFetchesThePreferredModelOfTheRecommendedProfile) {
    const WhisperModel preferred = LocalModelProfile::recommendedProfile(machine).preferredModel();
    // Pins the catalogue entry the test relies on, so a changed recommendation shows up here and
    // not as a confusing file name below.
    ASSERT_EQ(preferred.id, QStringLiteral("ggml-large-v3-turbo"));
    view->downloadButton().click();
    // The progress entry must exist as soon as the click returns, before the event loop has run.
    EXPECT_TRUE(models.manager->downloadProgress().contains(preferred.id));
    // The hub's file is far smaller than the catalogue announces, so the
    // manager refuses it in the end; what matters here is what was asked.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return models.manager->downloadError().has_value(); }));
    // Comparing the whole list also rules out a second request. The hub notes a name before it
    // answers, so the name is already there once the manager reports its error.
    EXPECT_EQ(hub.requested(), std::vector<std::string>{preferred.name.toStdString()});
    // A refused file does not count as a model, so the offer to download stays.
    EXPECT_TRUE(gettingStartedShown());
}

// The line comes from a static function, so no view, hub or fixture is needed.
TEST(ModelsSettingsViewRecommendationTests, TheLineNamesTheProfileAndTheModelItDownloads) {
    const struct {
        const LocalModelProfile profile;
        const char* line;
    } cases[] = {
        {LocalModelProfile::balanced(),
         "Balanced is the best first profile for most workflows and downloads Large V3 Turbo "
         "(Q5)."},
        {LocalModelProfile::accurate(),
         "Accurate is the best first profile for most workflows and downloads Large V3 Turbo."},
        {LocalModelProfile::max(),
         "Max is the best first profile for most workflows and downloads Large V3."},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ModelsSettingsView::recommendationLine(testCase.profile),
                  QString::fromUtf8(testCase.line));
    }
}

} // namespace
} // namespace velmora
