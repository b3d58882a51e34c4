#pragma once

#include <QScrollArea>

namespace velmora {

// A frameless scroll area around a page or a strip of controls. It never
// takes the keyboard focus itself: Tab goes to the first control inside,
// not to a ring around the whole area, and the area still scrolls to the
// control that has the focus.
class VLScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit VLScrollArea(QWidget* parent = nullptr);
};

} // namespace velmora
