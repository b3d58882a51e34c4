#pragma once

#include "Velmora/Design/VLCardGrid.h"

namespace velmora {

// The voice-quality cards side by side in as many columns, 260 to 400
// wide and 12 apart, as the width allows (at least one), and 12 between
// rows.
class ProfileCardGrid final : public VLCardGrid {
    Q_OBJECT

public:
    static constexpr int minimumColumnWidth = 260;
    static constexpr int maximumColumnWidth = 400;
    static constexpr int spacing = 12;

    explicit ProfileCardGrid(QWidget* parent = nullptr);

    // The columns that fit `width`.
    static int columnCount(int width);

    // Places the card after the previous one, at most 400 wide.
    void addCard(QWidget* card);
};

} // namespace velmora
