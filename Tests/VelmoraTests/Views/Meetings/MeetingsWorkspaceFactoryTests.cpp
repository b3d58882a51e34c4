/*
 * Builds the Meetings workspace through its factory while the staging variables name the meeting
 * scene, and checks that the view opens on the staged meeting with its detail filled in. The guard
 * is created before the services and the factory, and as a local declared earlier it is also
 * destroyed after them, so the variables stay set for the whole life of the workspace. The factory
 * is then called a second time, and both workspaces must select the same meeting id.
 */
#include "Support/WidgetScreenshot.h"
#include "Velmora/Views/Environment/NavigationEnvironment.h"
#include "Velmora/Views/Meetings/Detail/MeetingDetailView.h"
#include "Velmora/Views/Meetings/MeetingsView.h"
#include "Velmora/Views/Meetings/MeetingsWorkspaceFactory.h"
#include "Velmora/Views/Meetings/MeetingsWorkspaceSplit.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/ScreenshotStaging/ScreenshotStagingFixtures.h"
#include "VelmoraCore/ScreenshotStaging/ScreenshotStagingSupport.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"
#include "Views/RootViewServices.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The screenshot staging variables, set for one test.
class StagedScene {
public:
    // qputenv changes the environment of the whole process, so the scene holds for all code run
    // until the destructor.
    explicit StagedScene(const char* scene) {
        qputenv(ScreenshotStagingSupport::enabledEnvironmentKey.toUtf8(), "1");
        qputenv(ScreenshotStagingSupport::sceneEnvironmentKey.toUtf8(), scene);
    }
    // The variables are removed, not put back to an earlier value.
    ~StagedScene() {
        qunsetenv(ScreenshotStagingSupport::enabledEnvironmentKey.toUtf8());
        qunsetenv(ScreenshotStagingSupport::sceneEnvironmentKey.toUtf8());
    }
    // A copy would unset the variables at its own end, while the first guard is still in scope.
    StagedScene(const StagedScene&) = delete;
    StagedScene& operator=(const StagedScene&) = delete;
};

TEST(MeetingsWorkspaceFactoryTest, TheMeetingSceneOpensTheStagedMeetingInALibraryOfItsOwn) {
    const test::DesignSystemScope design;
    const StagedScene scene("meeting");
    const test::RootViewServices root;
    const auto factory = makeMeetingsWorkspaceFactory(nullptr, root.workspaceServices());
    const std::unique_ptr<QWidget> workspace = factory(NavigationEnvironment{});
    auto* view = qobject_cast<MeetingsView*>(workspace.get());
    // The factory returns a plain QWidget, so the cast gives null for another kind of view; the
    // test stops here before it is used.
    ASSERT_NE(view, nullptr);
    view->resize(1400, 1000);
    view->show();
    QCoreApplication::processEvents();

    const std::optional<MeetingCaptureRecord>& shown = view->split().detail().meeting();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(view->selectedMeetingID(), shown->id);
    EXPECT_EQ(shown->title, ScreenshotStagingFixtures::meeting().title);
    // The staged meeting never reaches the user's own library.
    for (const MeetingCaptureRecord& stored : root.views().meetingStore().meetings()) {
        EXPECT_NE(stored.id, shown->id);
    }
    EXPECT_TRUE(dantrel::test::saveScreenshot(*view, "meetings-staged-scene"));

    // Opening the tab again shows the same staged library.
    const std::unique_ptr<QWidget> again = factory(NavigationEnvironment{});
    auto* reopened = qobject_cast<MeetingsView*>(again.get());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->selectedMeetingID(), shown->id);
}

} // namespace
} // namespace velmora
