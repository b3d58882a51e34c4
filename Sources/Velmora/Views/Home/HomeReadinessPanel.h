#pragma once

#include "VelmoraCore/Presentation/AppStatusPresentation.h"
#include "VelmoraCore/Presentation/Home/MainWindowHomeStatusItem.h"
#include "VelmoraCore/Presentation/Readiness/WorkspaceReadiness.h"

#include <QList>
#include <QWidget>

namespace velmora {

class HomeReadinessActionArea;
class HomeStatusBadge;
class HomeStatusCard;
class HomeSymbolTile;
class VLLabel;

// What the hero card shows instead of the record button while dictation is
// not ready: the state's icon, headline and detail beside the status badge,
// the action area that fixes it, and the four readiness cards in two
// columns.
class HomeReadinessPanel : public QWidget {
    Q_OBJECT

public:
    // Takes the action area as its own.
    explicit HomeReadinessPanel(HomeReadinessActionArea* actionArea, QWidget* parent = nullptr);

    void setContent(const WorkspaceReadiness& readiness, const AppStatusPresentation& status,
                    const QList<MainWindowHomeStatusItem>& items);

    // The state icon's symbol name for a state that is not ready.
    static QString readinessSymbolName(WorkspaceReadiness::State::Kind state);

    const HomeSymbolTile& stateIcon() const { return *icon_; }
    const VLLabel& headline() const { return *headline_; }
    const VLLabel& detail() const { return *detail_; }
    const HomeStatusBadge& statusBadge() const { return *badge_; }
    HomeReadinessActionArea& actionArea() const { return *actionArea_; }
    const QList<HomeStatusCard*>& statusCards() const { return cards_; }

private:
    HomeSymbolTile* icon_;
    VLLabel* headline_;
    VLLabel* detail_;
    HomeStatusBadge* badge_;
    HomeReadinessActionArea* actionArea_;
    QList<HomeStatusCard*> cards_;
};

} // namespace velmora
