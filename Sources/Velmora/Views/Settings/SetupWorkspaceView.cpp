#include "SetupWorkspaceView.h"

#include "SettingsFeatureCluster.h"
#include "SettingsTabDetailContent.h"
#include "SetupSectionPicker.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLHeadingLabel.h"
#include "Velmora/Design/VLScrollArea.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Settings/Speech/ModelRow.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowNavigationModel.h"
#include "VelmoraCore/Presentation/Navigation/WorkspaceLayoutMetrics.h"

#include <QCoreApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmora {

SetupWorkspaceView::SetupWorkspaceView(SettingsPageEnvironment environment,
                                       SettingsWindowNavigationModel& navigation, QWidget* parent,
                                       ContinuousClock& clock)
    : QWidget(parent)
    , environment_(std::move(environment))
    , navigation_(navigation)
    , scrollDriver_(new VLAnimationDriver(clock, 0.0, this)) {
    setObjectName(QStringLiteral("setupWorkspace"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(setupTopBar());
    stack->addWidget(buildScrollArea(), 1);
    selectedTabChanged();

    connect(picker_, &SetupSectionPicker::chipClicked, this, &SetupWorkspaceView::showTab);
    connect(&navigation_, &SettingsWindowNavigationModel::selectedTabChanged, this,
            &SetupWorkspaceView::selectedTabChanged);
    connect(&navigation_, &SettingsWindowNavigationModel::requestedSectionTargetChanged, this,
            [this] {
                // Hidden, the request waits for the workspace to show.
                if (isVisible()) {
                    scrollToRequestedSection();
                }
            });
    connect(scrollDriver_, &VLAnimationDriver::valueChanged, this,
            &SetupWorkspaceView::followScroll);
}

SetupWorkspaceView::~SetupWorkspaceView() = default;

QWidget* SetupWorkspaceView::setupTopBar() {
    topBar_ = new QWidget(this);
    topBar_->setObjectName(QStringLiteral("setupTopBar"));
    auto* bar = new QVBoxLayout(topBar_);
    bar->setContentsMargins(barHorizontalPadding, barTopPadding, barHorizontalPadding,
                            barBottomPadding);
    bar->setSpacing(barSpacing);
    bar->addWidget(setupHeader());
    picker_ = new SetupSectionPicker(topBar_);
    bar->addWidget(picker_);
    return topBar_;
}

QWidget* SetupWorkspaceView::setupHeader() {
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("setupHeader"));
    auto* column = new QVBoxLayout(header_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(headerSpacing);
    auto* heading = new VLHeadingLabel(
        title, VLFont::font(VLTypeSize::largeTitle, QFont::DemiBold, VLFont::Design::rounded),
        VLColor::textPrimary(), header_);
    heading->setObjectName(QStringLiteral("setupTitle"));
    column->addWidget(heading);
    auto* line =
        new VLLabel(subtitle, VLFont::font(VLTypeSize::body), VLColor::textSecondary(), header_);
    line->setObjectName(QStringLiteral("setupSubtitle"));
    line->setWordWrap(true);
    column->addWidget(line);
    return header_;
}

QWidget* SetupWorkspaceView::buildScrollArea() {
    scrollArea_ = new VLScrollArea(this);
    scrollArea_->setObjectName(QStringLiteral("setupScrollArea"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("setupScrollContent"));
    content->setAutoFillBackground(false);
    column_ = new QVBoxLayout(content);
    // The padding on the right is where the vertical scroll bar goes: a
    // column as wide as the bar allows never scrolls sideways because of it.
    column_->setContentsMargins(contentHorizontalPadding, contentTopPadding, 0,
                                contentBottomPadding);
    column_->setSpacing(contentSpacing);
    column_->addStretch(1);
    scrollArea_->setWidget(content);
    // A scroll bar that comes or goes changes the room beside the form.
    scrollArea_->viewport()->installEventFilter(this);
    return scrollArea_;
}

int SetupWorkspaceView::formWidth() const {
    return static_cast<int>(std::lround(WorkspaceLayoutMetrics::formWidth(width())));
}

void SetupWorkspaceView::showTab(SettingsWindowTab tab) {
    // Every chip, Audio Devices too, shows its page here under the chip bar.
    navigation_.show(tab, std::nullopt);
}

void SetupWorkspaceView::selectedTabChanged() {
    const SettingsWindowTab tab = navigation_.selectedTab();
    picker_->setSelectedTab(tab);
    if (page_ != nullptr && page_->tab() == tab) {
        return;
    }
    delete page_;
    page_ = new SettingsTabDetailContent(environment_, tab);
    column_->insertWidget(0, page_);
    applyFormWidth();
    // Another page starts at its top; a requested section scrolls from there.
    scrollArea_->verticalScrollBar()->setValue(0);
    scrollArea_->horizontalScrollBar()->setValue(0);
}

void SetupWorkspaceView::applyFormWidth() {
    const int form = formWidth();
    // The header gives way in a bar narrower than the form, where the page
    // column keeps its width and scrolls sideways.
    header_->setMaximumWidth(form);
    page_->setFixedWidth(form);
    // The column offers the page exactly the form's width: a layout asks a
    // page for its height at the width the column offers, not at the page's
    // fixed one, and a height measured for a wider page squeezes every
    // wrapped line of the narrower one.
    const int spare =
        std::max(0, scrollArea_->viewport()->width() - contentHorizontalPadding - form);
    column_->setContentsMargins(contentHorizontalPadding, contentTopPadding, spare,
                                contentBottomPadding);
}

void SetupWorkspaceView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyFormWidth();
}

bool SetupWorkspaceView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scrollArea_->viewport() && event->type() == QEvent::Resize && page_ != nullptr) {
        applyFormWidth();
    }
    return QWidget::eventFilter(watched, event);
}

void SetupWorkspaceView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    scrollToRequestedSection();
}

void SetupWorkspaceView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), VLColor::surface());
    // The bar's bottom edge.
    const QRect bar = topBar_->geometry();
    painter.fillRect(QRect(bar.left(), bar.bottom(), bar.width(), 1), VLColor::surfaceRaised());
}

void SetupWorkspaceView::scrollToRequestedSection() {
    const std::optional<SettingsWindowSectionTarget> target = navigation_.requestedSectionTarget();
    if (!target) {
        return;
    }
    // Scrolled on a later turn, once the page is laid out; the target is
    // the one read now.
    QMetaObject::invokeMethod(
        this,
        [this, requested = *target] {
            scrollTo(requested);
            navigation_.clearRequestedSectionTarget(requested);
        },
        Qt::QueuedConnection);
}

void SetupWorkspaceView::scrollTo(SettingsWindowSectionTarget target) {
    // The page of a tab chosen just now may not be laid out yet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QWidget* destination = nullptr;
    if (target == SettingsWindowSectionTarget::localModels) {
        destination = markedModelRow();
    } else {
        destination = SettingsFeatureCluster::find(*page_, toRawValue(target));
    }
    if (destination == nullptr) {
        return;
    }
    scrollTarget_ = destination;
    scrollStart_ = scrollArea_->verticalScrollBar()->value();
    scrollDriver_->animate(0.0, 1.0, VLAnimation::standard());
}

ModelRow* SetupWorkspaceView::markedModelRow() const {
    const std::optional<QString>& modelId = navigation_.requestedModelRowId();
    ModelRow* marked = nullptr;
    for (ModelRow* row : page_->findChildren<ModelRow*>()) {
        const bool isRequested = modelId == row->model().id;
        row->setMarked(isRequested);
        if (isRequested) {
            marked = row;
        }
    }
    return marked;
}

void SetupWorkspaceView::followScroll(double progress) {
    if (scrollTarget_.isNull()) {
        return;
    }
    QScrollBar& bar = *scrollArea_->verticalScrollBar();
    const int top = scrollTarget_->mapTo(scrollArea_->widget(), QPoint(0, 0)).y();
    const int destination = std::clamp(top, bar.minimum(), bar.maximum());
    bar.setValue(
        static_cast<int>(std::lround(scrollStart_ + (destination - scrollStart_) * progress)));
}

} // namespace velmora
