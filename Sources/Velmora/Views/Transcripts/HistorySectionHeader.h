#pragma once

#include "Velmora/Design/VLLabel.h"

#include <QString>

namespace velmora {

// The title above one day group of the Transcripts list, in capitals.
class HistorySectionHeader : public VLLabel {
    Q_OBJECT

public:
    explicit HistorySectionHeader(const QString& title, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    static int preferredHeight();

private:
    const QString title_;
};

} // namespace velmora
