#pragma once

#include "VelmoraCore/AppProfile/AppDistributionCapability.h"
#include "VelmoraCore/AppProfile/AppDistributionChannel.h"

#include <QWidget>

namespace velmora {

class VLLabel;

// The notice that stands in for a feature the build's channel does not
// offer: "Not in this build" under the slashed-circle symbol, and the
// channel's explanation (or a general one when it has none).
class DistributionUnavailableCard : public QWidget {
    Q_OBJECT

public:
    DistributionUnavailableCard(AppDistributionCapability capability,
                                AppDistributionChannel channel, QWidget* parent = nullptr);

    // The channel's message, else "This capability is not available in the
    // current build."
    static QString message(AppDistributionCapability capability, AppDistributionChannel channel);

    VLLabel& titleLabel() const { return *title_; }
    VLLabel& messageLabel() const { return *message_; }

private:
    VLLabel* title_;
    VLLabel* message_;
};

} // namespace velmora
