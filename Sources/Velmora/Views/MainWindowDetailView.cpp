/*
 * Keeps one workspace widget alive at a time and swaps it when the tab changes. show() deletes the
 * old widget, has the factories build the next and starts fadeDriver_, whose values reach the veil
 * through applyOpacity().
 */
#include "MainWindowDetailView.h"

#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"
#include "Velmora/Design/Motion/VLFadeVeil.h"
#include "Velmora/Design/VLColor.h"

#include <QVBoxLayout>

#include <utility>

namespace velmora {

MainWindowDetailView::MainWindowDetailView(MainWindowWorkspaceFactories factories,
                                           NavigationEnvironment environment,
                                           ContinuousClock& clock, QWidget* parent)
    : QWidget(parent)
    , factories_(std::move(factories))
    , environment_(std::move(environment))
    , veil_(new VLFadeVeil(*this))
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
}

// Defined here because the unique_ptr needs the complete VLAnimationDriver type, which the header
// only declares.
MainWindowDetailView::~MainWindowDetailView() = default;

void MainWindowDetailView::show(MainWindowTab tab) {
    if (tab_ == tab) {
        return;
    }
    tab_ = tab;
    fadeDriver_->jumpTo(1.0);
    // The old workspace dies before the new one is built, and the QPointer turns null with it.
    // MainWindowView::selectedTabChanged() relies on this immediate deletion to tell that the
    // focused widget went away; on the first call the pointer is null and the delete does nothing.
    delete workspace_.data();

    std::unique_ptr<QWidget> built = factories_.build(tab, environment_);
    built->setObjectName(built->objectName().isEmpty()
                             ? QStringLiteral("workspace.") + toRawValue(tab)
                             : built->objectName());
    built->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    workspace_ = built.release();
    layout()->addWidget(workspace_);
    // A newly added child is stacked above its siblings, so without this the workspace would cover
    // the veil and no fade would show.
    veil_->raise();
    fadeDriver_->animate(0.0, 1.0, VLAnimation::quick());
}

double MainWindowDetailView::workspaceOpacity() const {
    return 1.0 - veil_->cover();
}

void MainWindowDetailView::applyOpacity(double value) {
    // Cover is the complement of opacity: a value of 0.25 gives a cover of 0.75.
    veil_->setCover(1.0 - value);
}

} // namespace velmora
