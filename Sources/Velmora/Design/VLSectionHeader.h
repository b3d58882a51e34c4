#pragma once

#include <QLabel>

namespace velmora {

// A section header: its text in upper case, tracked by 0.5, in the 11-pixel
// medium interface font and the tertiary text colour. The text it holds
// (and reads out) stays as given.
class VLSectionHeader : public QLabel {
    Q_OBJECT

public:
    explicit VLSectionHeader(const QString& text, QWidget* parent = nullptr);

    static QFont headerFont();
};

} // namespace velmora
