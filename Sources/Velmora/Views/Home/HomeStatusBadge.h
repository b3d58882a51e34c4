#pragma once

#include "VelmoraCore/Presentation/AppStatusPresentation.h"

#include <QWidget>

namespace velmora {

// The application's status as a capsule: a dot in the tone's colour and the
// label. Read out as one element, "Status: " and the label.
class HomeStatusBadge : public QWidget {
    Q_OBJECT

public:
    explicit HomeStatusBadge(QWidget* parent = nullptr);

    void setPresentation(const AppStatusPresentation& presentation);
    const AppStatusPresentation& presentation() const { return presentation_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppStatusPresentation presentation_;
};

} // namespace velmora
