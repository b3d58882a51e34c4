/*
 * Fills the banner from two parts: a status line updated in place on every call, and a group of
 * action widgets that is thrown away and built again only when its shape changes. setContent
 * compares the new area with the stored one to choose between the two, then writes the download's
 * figures into the current bar and caption. rebuildActions reads only the stored area, so that has
 * to be replaced before it runs. The rounded background is painted here, under the child widgets.
 */
#include "MenuBarAttentionBanner.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>

namespace velmora {
namespace {

using Kind = WorkspaceReadiness::State::Kind;

constexpr int progressSteps = 1000;

// The name follows from the action and not from the title, so a button keeps it when its wording
// changes. Two buttons with the same action would share one name.
QString objectNameFor(MenuBarActionButton::Action action) {
    using Action = MenuBarActionButton::Action;
    switch (action) {
    case Action::requestMicrophone:
        return QStringLiteral("allowMicrophoneButton");
    case Action::requestAccessibility:
        return QStringLiteral("requestAccessibilityButton");
    case Action::openAccessibilitySettings:
        return QStringLiteral("openAccessibilitySettingsButton");
    case Action::requestInputMonitoring:
        return QStringLiteral("requestInputMonitoringButton");
    case Action::openInputMonitoringSettings:
        return QStringLiteral("openInputMonitoringSettingsButton");
    case Action::downloadModel:
        return QStringLiteral("downloadModelButton");
    case Action::openApp:
        return QStringLiteral("bannerOpenAppButton");
    case Action::openSettings:
        return QStringLiteral("bannerSettingsButton");
    case Action::revealInstalledApp:
        return QStringLiteral("revealInstalledAppButton");
    case Action::revealCurrentBuild:
        return QStringLiteral("revealCurrentBuildButton");
    }
    return {};
}

} // namespace

MenuBarAttentionBanner::MenuBarAttentionBanner(QWidget* parent)
    : QWidget(parent)
    , status_(new VLSymbolLabel(VLFont::font(VLTypeSize::caption), this))
    , actions_(new QWidget(this)) {
    setObjectName(QStringLiteral("attentionBanner"));
    status_->setObjectName(QStringLiteral("attentionStatus"));
    // A status may be a whole sentence (the missing sound server's): it
    // wraps within the popover's width.
    status_->setWordWrap(true);
    actions_->setObjectName(QStringLiteral("actionArea"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(VLSpacing::small, VLSpacing::small, VLSpacing::small,
                               VLSpacing::small);
    column->setSpacing(VLSpacing::small);
    column->addWidget(status_);
    // No layout is set on actions_ yet: rebuildActions installs a row or a column once the first
    // content says which.
    column->addWidget(actions_);
}

QString MenuBarAttentionBanner::symbolName(Kind kind) {
    switch (kind) {
    case Kind::ready:
        return QStringLiteral("arrow.up.circle");
    case Kind::persistenceRecovery:
        return QStringLiteral("exclamationmark.triangle");
    case Kind::localModelRequired:
        return QStringLiteral("arrow.down.circle");
    case Kind::installWarning:
        return QStringLiteral("shippingbox");
    case Kind::soundServerMissing:
        return QStringLiteral("exclamationmark.triangle");
    case Kind::missingPermissions:
        return QStringLiteral("hand.raised");
    }
    return {};
}

void MenuBarAttentionBanner::setContent(Kind kind, const QString& status,
                                        const MenuBarActionArea& area) {
    status_->setContent(symbolName(kind), status,
                        kind == Kind::ready ? VLColor::primary() : VLColor::warning());
    // The fraction and caption are not compared, so going from 0.25 to 0.26 moves the existing bar
    // and keeps the buttons, even one being pressed. built_ is false until the first build, so the
    // first call builds even when its area equals the default one.
    const bool sameLayout = built_ && area.arrangement == area_.arrangement &&
                            area.buttons == area_.buttons &&
                            area.download.has_value() == area_.download.has_value();
    area_ = area;
    if (!sameLayout) {
        rebuildActions();
    }
    if (area_.download && progress_ != nullptr) {
        // QProgressBar ignores a value outside its range, so a fraction above 1 leaves the bar
        // where it was.
        progress_->setValue(
            static_cast<int>(std::lround(area_.download->fraction * progressSteps)));
        progressCaption_->setText(area_.download->caption);
    }
}

void MenuBarAttentionBanner::rebuildActions() {
    built_ = true;
    // A widget takes a new layout only once the old one is gone. Deleting a layout leaves its
    // widgets alive, so the loop below has to remove them itself; on the first build there is no
    // layout and the delete does nothing.
    delete actions_->layout();
    // A button may be what is being pressed right now: let it go later.
    for (QWidget* child : actions_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        // Detached at once because the deletion waits for the event loop: still parented, the old
        // buttons would be found and shown again by the loop at the end.
        child->setParent(nullptr);
        child->deleteLater();
    }
    // The old bar and caption are on their way out; setContent takes null to mean that there is no
    // bar to update.
    progress_ = nullptr;
    progressCaption_ = nullptr;

    QBoxLayout* layout = nullptr;
    if (area_.arrangement == MenuBarActionArea::Arrangement::row) {
        layout = new QHBoxLayout(actions_);
        layout->setSpacing(VLSpacing::small);
    } else {
        layout = new QVBoxLayout(actions_);
        layout->setSpacing(VLSpacing::xSmall);
    }
    layout->setContentsMargins(0, 0, 0, 0);

    if (area_.download) {
        progress_ = new QProgressBar(actions_);
        progress_->setObjectName(QStringLiteral("downloadProgress"));
        progress_->setRange(0, progressSteps);
        progress_->setTextVisible(false);
        progressCaption_ = new VLLabel(area_.download->caption, VLFont::font(VLTypeSize::caption),
                                       VLColor::textSecondary(), actions_);
        progressCaption_->setObjectName(QStringLiteral("downloadCaption"));
        progressCaption_->setElided(true);
        layout->addWidget(progress_);
        layout->addWidget(progressCaption_);
    }
    for (const MenuBarActionButton& button : area_.buttons) {
        auto* widget = new QPushButton(button.title, actions_);
        widget->setObjectName(objectNameFor(button.action));
        if (button.prominent) {
            VLStyleSheet::applyProminentButton(*widget, VLStyleSheet::ControlSize::small);
        } else {
            VLStyleSheet::applyBorderedButton(*widget, VLStyleSheet::ControlSize::small);
        }
        VLPointerStyle::apply(*widget);
        // Copied because button refers into area_, which a later setContent replaces while this
        // widget may still be alive.
        const MenuBarActionButton::Action action = button.action;
        connect(widget, &QPushButton::clicked, this,
                [this, action] { Q_EMIT actionTriggered(action); });
        if (area_.arrangement == MenuBarActionArea::Arrangement::row) {
            layout->addWidget(widget);
        } else {
            layout->addWidget(widget, 0, Qt::AlignLeft);
        }
    }
    if (area_.arrangement == MenuBarActionArea::Arrangement::row) {
        layout->addStretch();
    }
    // Shown now rather than on the layout's next pass, so a banner redrawn
    // while open never reads as empty in between.
    for (QWidget* child : actions_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->show();
    }
    // With nothing to offer the area is hidden, and the banner's layout then gives it neither
    // height nor spacing.
    actions_->setVisible(area_.download.has_value() || !area_.buttons.isEmpty());
}

void MenuBarAttentionBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), VLRadius::tile, VLRadius::tile);
    painter.fillPath(shape, VLColor::surface());
}

} // namespace velmora
