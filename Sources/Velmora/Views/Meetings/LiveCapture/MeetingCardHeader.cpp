#include "MeetingCardHeader.h"

#include "Velmora/Design/VLSpacing.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace velmora::MeetingCardHeader {
namespace {

class AdaptiveHeader final : public QWidget {
public:
    AdaptiveHeader(QWidget& title, QWidget& detail, QWidget& trailing,
                   Qt::Alignment trailingAlignment, QWidget* parent)
        : QWidget(parent)
        , row_(new QBoxLayout(QBoxLayout::LeftToRight, this))
        , trailing_(trailing)
        , trailingAlignment_(trailingAlignment) {
        row_->setContentsMargins(0, 0, 0, 0);
        row_->setSpacing(VLSpacing::medium);
        auto* text = new QVBoxLayout;
        text->setSpacing(VLSpacing::xSmall);
        text->addWidget(&title);
        text->addWidget(&detail);
        row_->addLayout(text, 1);
        row_->addWidget(&trailing, 0, trailingAlignment);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const bool sideBySide = event->size().width() >= sideBySideMinimumWidth;
        const QBoxLayout::Direction direction =
            sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (row_->direction() != direction) {
            row_->setDirection(direction);
            row_->setAlignment(&trailing_, sideBySide ? trailingAlignment_ : Qt::AlignLeft);
        }
    }

private:
    QBoxLayout* row_;
    QWidget& trailing_;
    Qt::Alignment trailingAlignment_;
};

} // namespace

QWidget* make(QWidget& title, QWidget& detail, QWidget& trailing, Qt::Alignment trailingAlignment,
              QWidget* parent) {
    return new AdaptiveHeader(title, detail, trailing, trailingAlignment, parent);
}

} // namespace velmora::MeetingCardHeader
