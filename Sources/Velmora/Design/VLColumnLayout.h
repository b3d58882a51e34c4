#pragma once

#include <QVBoxLayout>

namespace velmora {

// A vertical layout for a column whose width is capped (a fixed or maximum
// width narrower than the room around it). The layout around the column
// asks it for its height at the width it could offer, not at the column's
// own; a plain box layout answers for that wider width, and every wrapped
// line in the column is then squeezed. This one answers for the width the
// column will really have.
class VLColumnLayout : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;

    int heightForWidth(int width) const override;
    int minimumHeightForWidth(int width) const override;

private:
    int cappedWidth(int width) const;
};

} // namespace velmora
