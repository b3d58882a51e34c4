#pragma once

#include <QWidget>

class QBoxLayout;

namespace velmora {

// Two parts of the meetings workspace that sit side by side from 980 points
// of available width on (the leading one at a fixed width, top-aligned, the
// trailing one taking the rest) and stack below that, 24 points apart.
class MeetingsAdaptiveRow : public QWidget {
    Q_OBJECT

public:
    static constexpr double sideBySideWidth = 980;

    // Takes both parts as children.
    MeetingsAdaptiveRow(QWidget* leading, QWidget* trailing, int leadingWidth,
                        QWidget* parent = nullptr);

    void setAvailableWidth(double width);
    bool isSideBySide() const { return sideBySide_; }
    int leadingWidth() const { return leadingWidth_; }

private:
    QWidget* leading_;
    QBoxLayout* layout_;
    const int leadingWidth_;
    bool sideBySide_ = false;
};

} // namespace velmora
