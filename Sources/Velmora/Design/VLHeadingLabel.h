#pragma once

#include "VLLabel.h"

namespace velmora {

// A text that assistive technologies read as a heading: the titles that
// open a section or a page, so a reader can jump between them.
class VLHeadingLabel : public VLLabel {
    Q_OBJECT

public:
    VLHeadingLabel(const QString& text, const QFont& font, const QColor& color,
                   QWidget* parent = nullptr);
};

} // namespace velmora
