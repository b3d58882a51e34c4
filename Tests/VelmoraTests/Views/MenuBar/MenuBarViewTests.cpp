// The tray popover drawn in its main states, each saved as a picture under
// build/screenshots/ and checked for controls that leave the popover or
// cover one another.
#include "Models/AppStateHarness.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLPalette.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Models/RecordingState.h"
#include "Velmora/Views/MenuBar/MenuBarPopover.h"
#include "Velmora/Views/MenuBar/MenuBarView.h"
#include "VelmoraCore/Configuration/AppProfile/AppInstallContext.h"
#include "VelmoraCore/Configuration/Presentation/MenuBarPresentationSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

WorkspaceReadiness readiness(bool microphoneGranted, bool hasModel) {
    const PermissionStatus microphone =
        microphoneGranted ? PermissionStatus::granted : PermissionStatus::denied;
    return WorkspaceReadiness::evaluate({
        .permissionSummary = {microphone, PermissionStatus::granted, PermissionStatus::granted},
        .installContext = AppInstallContext(QStringLiteral("/usr/bin/dantrel"), QDir::homePath(),
                                            CodeSignatureStability::unknown()),
        .selectedBackendIsLocal = true,
        .selectedBackendRequiresLocalModel = true,
        .hasUsableLocalModel = hasModel,
        .persistenceIssue = std::nullopt,
    });
}

// Whether a button shows its whole title (beside its icon).
bool showsWholeTitle(const QAbstractButton& button) {
    const int icon = button.icon().isNull() ? 0 : button.iconSize().width();
    return button.fontMetrics().horizontalAdvance(button.text()) + icon <= button.width();
}

// The visible labels and buttons of the popover, where it shows them.
std::vector<std::pair<QString, QRect>> visibleControls(const QWidget& popover) {
    std::vector<std::pair<QString, QRect>> controls;
    for (const QWidget* child : popover.findChildren<QWidget*>()) {
        const bool control = qobject_cast<const QLabel*>(child) != nullptr ||
                             qobject_cast<const QAbstractButton*>(child) != nullptr;
        if (control && child->isVisibleTo(&popover)) {
            controls.emplace_back(child->objectName(),
                                  QRect(child->mapTo(&popover, QPoint(0, 0)), child->size()));
        }
    }
    return controls;
}

TEST(MenuBarViewTest, EachStateFitsThePopoverWithoutOverlaps) {
    test::AppStateHarness harness;
    AppState& state = harness.makeState();
    WorkspaceReadiness current = readiness(true, true);
    int records = 0;
    MenuBarPopover popover;
    // Drawn as the application draws it.
    popover.setPalette(VLPalette::dark());
    popover.setStyleSheet(VLStyleSheet::build());
    popover.setContent(std::make_unique<MenuBarView>(
        state, [&] { return current; },
        MenuBarView::Callbacks{[&] { ++records; }, {}, {}, {}, {}, {}}));
    auto* view = popover.findChild<MenuBarView*>();
    ASSERT_NE(view, nullptr);

    struct Case {
        const char* name;
        RecordingState recording;
        WorkspaceReadiness readiness;
        QString lastTranscription;
        int height;
    };
    const QString recent = QStringLiteral(
        "Send the revised budget to Priya before Thursday and ask whether the venue deposit "
        "has cleared.");
    const Case cases[] = {
        {"menu-bar-popover-ready", RecordingState::idle(), readiness(true, true), {}, 136},
        {"menu-bar-popover-needs-model", RecordingState::idle(), readiness(true, false), {}, 216},
        {"menu-bar-popover-recording", RecordingState::recording(), readiness(true, true), {}, 136},
        {"menu-bar-popover-paused", RecordingState::paused(), readiness(true, true), {}, 136},
        {"menu-bar-popover-processing",
         RecordingState::processing(),
         readiness(true, true),
         {},
         136},
        {"menu-bar-popover-recent", RecordingState::idle(), readiness(true, true), recent, 236},
        {"menu-bar-popover-no-microphone-recent", RecordingState::idle(), readiness(false, true),
         recent, 316},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        current = c.readiness;
        state.setLastTranscription(c.lastTranscription);
        state.setRecordingState(c.recording);
        view->refresh();
        const double height =
            MenuBarPresentationSupport::popoverHeight(c.readiness, !c.lastTranscription.isEmpty());
        EXPECT_EQ(height, c.height);
        popover.setContentHeight(height);
        popover.adjustSize();
        EXPECT_TRUE(dantrel::test::saveScreenshot(popover, QString::fromLatin1(c.name)));

        const QRect inside(QPoint(0, 0), popover.size());
        const auto controls = visibleControls(popover);
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const auto& [name, place] = controls[i];
            EXPECT_TRUE(inside.contains(place)) << name.toStdString() << " leaves the popover";
            const auto* button = popover.findChild<QAbstractButton*>(name);
            if (button != nullptr) {
                EXPECT_TRUE(showsWholeTitle(*button)) << name.toStdString() << " cuts its title";
            }
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                EXPECT_FALSE(place.intersects(controls[j].second))
                    << name.toStdString() << " covers " << controls[j].first.toStdString();
            }
        }
    }

    // The record control is the first row, across the popover.
    auto* record = popover.findChild<QPushButton*>(QStringLiteral("recordButton"));
    ASSERT_NE(record, nullptr);
    state.setRecordingState(RecordingState::idle());
    record->click();
    EXPECT_EQ(records, 1);
}

} // namespace
} // namespace velmora
