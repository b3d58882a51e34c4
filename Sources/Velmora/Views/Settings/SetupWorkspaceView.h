#pragma once

#include "SettingsPageEnvironment.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowSectionTarget.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowTab.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace velmora {

class ModelRow;
class SettingsFeatureCluster;
class SettingsTabDetailContent;
class SettingsWindowNavigationModel;
class SetupSectionPicker;
class VLAnimationDriver;
class VLHeadingLabel;
class VLLabel;

// The Setup workspace of the main window: a fixed bar with the heading and
// one chip per settings tab, over a scrolling column with the selected
// tab's page. The selected tab and any section to scroll to are the shared
// settings navigation model's; the view stores nothing. A requested section
// is scrolled to the top on the next turn of the event loop and the request
// then cleared; one made while the workspace is hidden waits for it to
// show. The Audio Devices chip shows the devices as a page of Setup, under
// the chip bar, like every other chip.
class SetupWorkspaceView : public QWidget {
    Q_OBJECT

public:
    static inline const QString title = QStringLiteral("Setup");
    static inline const QString subtitle =
        QStringLiteral("Keep diagnostics, audio devices, voice, AI, shortcuts, and advanced "
                       "controls in one place.");
    static constexpr int barHorizontalPadding = 32;
    static constexpr int barTopPadding = 32;
    static constexpr int barBottomPadding = 16;
    static constexpr int barSpacing = 16;
    static constexpr int headerSpacing = 8;
    static constexpr int contentHorizontalPadding = 32;
    static constexpr int contentTopPadding = 24;
    static constexpr int contentBottomPadding = 64;
    static constexpr int contentSpacing = 32;

    SetupWorkspaceView(SettingsPageEnvironment environment,
                       SettingsWindowNavigationModel& navigation, QWidget* parent,
                       ContinuousClock& clock);
    ~SetupWorkspaceView() override;

    // The width of the header and the page column at the current width.
    int formWidth() const;

    SetupSectionPicker& sectionPicker() const { return *picker_; }
    SettingsTabDetailContent& page() const { return *page_; }
    QScrollArea& scrollArea() const { return *scrollArea_; }
    QWidget& header() const { return *header_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* setupTopBar();
    QWidget* setupHeader();
    QWidget* buildScrollArea();
    void showTab(SettingsWindowTab tab);
    void selectedTabChanged();
    void applyFormWidth();
    void scrollToRequestedSection();
    void scrollTo(SettingsWindowSectionTarget target);
    // Marks the row of the requested Whisper model (and unmarks the others);
    // that row, or null.
    ModelRow* markedModelRow() const;
    void followScroll(double progress);

    const SettingsPageEnvironment environment_;
    SettingsWindowNavigationModel& navigation_;
    VLAnimationDriver* scrollDriver_;
    QWidget* topBar_ = nullptr;
    QWidget* header_ = nullptr;
    SetupSectionPicker* picker_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    SettingsTabDetailContent* page_ = nullptr;
    // The cluster (or model row) being scrolled to and where the scroll
    // began; it is measured again at every step, so a layout that settles
    // meanwhile still ends with it at the top.
    QPointer<QWidget> scrollTarget_;
    int scrollStart_ = 0;
};

} // namespace velmora
