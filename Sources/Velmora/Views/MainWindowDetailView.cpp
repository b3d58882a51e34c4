#include "MainWindowDetailView.h"

#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"
#include "Velmora/Design/VLColor.h"

#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace velmora {

MainWindowDetailView::MainWindowDetailView(MainWindowWorkspaceFactories factories,
                                           NavigationEnvironment environment,
                                           ContinuousClock& clock, QWidget* parent)
    : QWidget(parent)
    , factories_(std::move(factories))
    , environment_(std::move(environment))
    , fadeDriver_(std::make_unique<VLAnimationDriver>(clock, 1.0)) {
    setObjectName(QStringLiteral("mainWindowDetail"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, VLColor::backgroundDark());
    setPalette(palette);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    connect(fadeDriver_.get(), &VLAnimationDriver::valueChanged, this,
            &MainWindowDetailView::applyOpacity);
    connect(fadeDriver_.get(), &VLAnimationDriver::finished, this,
            &MainWindowDetailView::finishFade);
}

MainWindowDetailView::~MainWindowDetailView() = default;

void MainWindowDetailView::show(MainWindowTab tab) {
    if (tab_ == tab) {
        return;
    }
    tab_ = tab;
    fadeDriver_->jumpTo(1.0);
    delete workspace_.data();

    std::unique_ptr<QWidget> built = factories_.build(tab, environment_);
    built->setObjectName(built->objectName().isEmpty()
                             ? QStringLiteral("workspace.") + toRawValue(tab)
                             : built->objectName());
    built->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    workspace_ = built.release();
    layout()->addWidget(workspace_);

    fade_ = new QGraphicsOpacityEffect(workspace_);
    fade_->setOpacity(0.0);
    workspace_->setGraphicsEffect(fade_);
    fadeDriver_->animate(0.0, 1.0, VLAnimation::quick());
}

double MainWindowDetailView::workspaceOpacity() const {
    return fade_ ? fade_->opacity() : 1.0;
}

void MainWindowDetailView::applyOpacity(double value) {
    if (fade_) {
        // The spring may overshoot its end; opacity stops at fully opaque.
        fade_->setOpacity(std::clamp(value, 0.0, 1.0));
    }
}

void MainWindowDetailView::finishFade() {
    // A finished fade leaves no effect behind: the workspace draws directly.
    if (workspace_ && fade_) {
        workspace_->setGraphicsEffect(nullptr);
    }
}

} // namespace velmora
