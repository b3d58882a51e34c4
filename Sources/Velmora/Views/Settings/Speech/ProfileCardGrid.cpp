/*
 * Fixes the base grid's column width and gap for profile cards, and caps each card's width before
 * the base grid places it.
 */
#include "ProfileCardGrid.h"

namespace velmora {

ProfileCardGrid::ProfileCardGrid(QWidget* parent)
    : VLCardGrid(minimumColumnWidth, spacing, parent) {
    setObjectName(QStringLiteral("profileCardGrid"));
}

int ProfileCardGrid::columnCount(int width) {
    return VLCardGrid::columnCount(width, minimumColumnWidth, spacing);
}

void ProfileCardGrid::addCard(QWidget* card) {
    card->setMaximumWidth(maximumColumnWidth);
    VLCardGrid::addCard(card);
}

} // namespace velmora
