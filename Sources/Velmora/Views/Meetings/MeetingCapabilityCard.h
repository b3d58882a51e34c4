#pragma once

#include "Velmora/Design/VLCard.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QColor>
#include <QString>

namespace velmora {

class VLIconTile;
class VLLabel;

// One thing the meetings workspace does, on a standard card: a tinted icon
// tile, a title and a detail that wraps. At least minimumCardHeight high
// with the content at the top.
class MeetingCapabilityCard : public VLCard {
    Q_OBJECT

public:
    static constexpr int minimumCardHeight = 180;

    MeetingCapabilityCard(const QString& icon, const QColor& iconTint, const QString& title,
                          const QString& detail, ContinuousClock& clock, QWidget* parent = nullptr);

    const VLIconTile& iconTile() const { return *tile_; }
    QString title() const;
    QString detail() const;

private:
    VLIconTile* tile_;
    VLLabel* title_;
    VLLabel* detail_;
};

} // namespace velmora
