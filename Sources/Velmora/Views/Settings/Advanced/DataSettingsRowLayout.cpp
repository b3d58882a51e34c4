/*
 * Nests two box layouts in a third and returns the result without a parent, so the caller has to
 * install it on a widget or add it to another layout before the listed widgets get a parent from
 * it.
 */
#include "DataSettingsRowLayout.h"

#include "Velmora/Design/VLSpacing.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmora {

QHBoxLayout* makeDataSettingsRowLayout(const QList<QWidget*>& lines,
                                       const QList<QWidget*>& controls) {
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(VLSpacing::xxSmall);
    for (QWidget* line : lines) {
        texts->addWidget(line);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(VLSpacing::small);
    for (QWidget* control : controls) {
        buttons->addWidget(control);
    }
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::medium);
    // Stretch 1 gives spare width to the texts, which pushes the controls to the trailing edge.
    row->addLayout(texts, 1);
    row->addLayout(buttons);
    row->setAlignment(buttons, Qt::AlignTop);
    return row;
}

} // namespace velmora
