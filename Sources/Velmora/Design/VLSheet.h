#pragma once

#include <QSize>

class QWidget;

namespace velmora {

// How windows of the program sit on their background.
class VLSheet {
public:
    VLSheet() = delete;

    // Fills the widget with the dark window background.
    static void fillBackground(QWidget& widget);

    // A sheet: modal to its window, of one fixed size, on the dark background.
    static void apply(QWidget& sheet, QSize size);
};

} // namespace velmora
