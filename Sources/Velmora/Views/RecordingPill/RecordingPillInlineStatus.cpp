#include "RecordingPillInlineStatus.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace velmora {

namespace {

QLabel* makeLabel(const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

RecordingPillInlineStatus::RecordingPillInlineStatus(const QString& icon, const QColor& accent,
                                                     QWidget* parent)
    : QWidget(parent)
    , title_(makeLabel(VLFont::font(12, QFont::DemiBold), VLColor::textPrimary(), this))
    , subtitle_(makeLabel(VLFont::font(11), VLColor::textSecondary(), this))
    , cancelButton_(new QPushButton(QStringLiteral("Cancel"), this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(8);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(SymbolIcon::pixmap(icon, accent, 13));
    layout->addWidget(symbol);
    layout->addWidget(title_);
    subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(subtitle_, 1);
    cancelButton_->setFont(VLFont::font(11));
    cancelButton_->setCursor(Qt::PointingHandCursor);
    cancelButton_->setFocusPolicy(Qt::NoFocus);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    cancelButton_->hide();
    layout->addWidget(cancelButton_);
    connect(cancelButton_, &QPushButton::clicked, this, [this] {
        if (cancelAction_) {
            cancelAction_();
        }
    });
}

void RecordingPillInlineStatus::setTexts(const QString& title, const QString& subtitle) {
    title_->setText(title);
    subtitle_->setText(subtitle);
}

void RecordingPillInlineStatus::setCancel(const QString& help, std::function<void()> action) {
    cancelAction_ = std::move(action);
    cancelButton_->setToolTip(help);
    cancelButton_->setVisible(static_cast<bool>(cancelAction_));
}

QString RecordingPillInlineStatus::title() const {
    return title_->text();
}

QString RecordingPillInlineStatus::subtitle() const {
    return subtitle_->text();
}

} // namespace velmora
