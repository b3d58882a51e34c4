#include "MeetingCardHeader.h"

#include "Velmora/Design/VLSpacing.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmora::MeetingCardHeader {

QWidget* make(QWidget& title, QWidget& detail, QWidget& trailing, Qt::Alignment trailingAlignment,
              QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::medium);
    auto* text = new QVBoxLayout;
    text->setSpacing(VLSpacing::xSmall);
    text->addWidget(&title);
    text->addWidget(&detail);
    row->addLayout(text, 1);
    row->addWidget(&trailing, 0, trailingAlignment);
    return header;
}

} // namespace velmora::MeetingCardHeader
