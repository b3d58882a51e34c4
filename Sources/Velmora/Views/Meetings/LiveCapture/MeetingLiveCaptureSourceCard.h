#pragma once

#include "Velmora/Views/Meetings/MeetingsPanel.h"

#include <QString>

namespace velmora {

class VLLabel;

// What one source of a live capture records: a title over a detail that
// wraps as far as it needs. At least minimumCardHeight high with the text at
// the top, so cards side by side line up.
class MeetingLiveCaptureSourceCard : public MeetingsPanel {
    Q_OBJECT

public:
    static constexpr int minimumCardHeight = 96;

    MeetingLiveCaptureSourceCard(const QString& title, const QString& detail,
                                 QWidget* parent = nullptr);

    QString title() const;
    QString detail() const;

private:
    VLLabel* title_;
    VLLabel* detail_;
};

} // namespace velmora
