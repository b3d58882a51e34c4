#pragma once

#include "Environment/NavigationEnvironment.h"
#include "MainWindowWorkspaceFactories.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowTab.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace velmora {

class ContinuousClock;
class VLAnimationDriver;
class VLFadeVeil;

// The main window's detail column: the workspace of the selected tab,
// filling the column. Each tab change builds the new tab's workspace, drops
// the old one and fades the new one in along the quick curve (reduced
// motion included: the fade is the change itself), under a veil rather than
// an effect, so that the workspace's own effects draw as they do at rest.
class MainWindowDetailView : public QWidget {
    Q_OBJECT

public:
    MainWindowDetailView(MainWindowWorkspaceFactories factories, NavigationEnvironment environment,
                         ContinuousClock& clock, QWidget* parent = nullptr);
    ~MainWindowDetailView() override;

    // Shows `tab`'s workspace; nothing changes when it already shows it.
    void show(MainWindowTab tab);

    std::optional<MainWindowTab> tab() const { return tab_; }
    QWidget* workspace() const { return workspace_.data(); }
    // The workspace's opacity: below 1 while it fades in.
    double workspaceOpacity() const;

private:
    void applyOpacity(double value);

    const MainWindowWorkspaceFactories factories_;
    const NavigationEnvironment environment_;
    std::optional<MainWindowTab> tab_;
    QPointer<QWidget> workspace_;
    // A child of this widget, which deletes it.
    VLFadeVeil* const veil_;
    std::unique_ptr<VLAnimationDriver> fadeDriver_;
};

} // namespace velmora
