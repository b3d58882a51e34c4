#pragma once

#include "MenuBarActionArea.h"
#include "VelmoraCore/Presentation/Readiness/WorkspaceReadiness.h"

#include <QWidget>

class QBoxLayout;
class QProgressBar;

namespace velmora {

class VLLabel;
class VLSymbolLabel;

// The banner at the top of the popover that says what blocks or could
// improve dictation: the readiness state's symbol and a short status, then
// the buttons that fix it or the progress of the download that will.
// Pressing a button is reported, not acted on.
class MenuBarAttentionBanner final : public QWidget {
    Q_OBJECT

public:
    explicit MenuBarAttentionBanner(QWidget* parent = nullptr);

    // The symbol of each readiness state.
    static QString symbolName(WorkspaceReadiness::State::Kind kind);

    void setContent(WorkspaceReadiness::State::Kind kind, const QString& status,
                    const MenuBarActionArea& area);

    const MenuBarActionArea& area() const { return area_; }

Q_SIGNALS:
    void actionTriggered(velmora::MenuBarActionButton::Action action);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildActions();

    VLSymbolLabel* status_;
    QWidget* actions_;
    QProgressBar* progress_ = nullptr;
    VLLabel* progressCaption_ = nullptr;
    MenuBarActionArea area_;
    bool built_ = false;
};

} // namespace velmora
