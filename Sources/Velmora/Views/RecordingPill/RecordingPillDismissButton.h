#pragma once

#include "Velmora/Design/VLInteractiveButton.h"

namespace velmora {

// The pill's small close button: a grey cross that shrinks slightly while
// pressed, "Dismiss" as its help and the given text as its accessible name.
class RecordingPillDismissButton final : public VLInteractiveButton {
    Q_OBJECT

public:
    RecordingPillDismissButton(const QString& accessibleLabel, ContinuousClock& clock,
                               QWidget* parent = nullptr);

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintContent(QPainter& painter) override;
};

} // namespace velmora
