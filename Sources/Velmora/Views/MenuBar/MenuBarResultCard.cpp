/*
 * Draws a rounded card holding a text, a summary line and two icon buttons, and fades it in and
 * out through a graphics effect fed by one animation value. setPresented() sends that value
 * towards 1 or 0; each step goes to the effect, and the end of a fade out hides the widget. Text,
 * summary and copied state are handed in from outside. The card carries out neither insert nor
 * copy itself: the buttons and the context menu both leave as the same two signals.
 */
#include "MenuBarResultCard.h"

#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/RecordingPill/RecordingPillSlideEffect.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {
namespace {

// The parent owns the button. It comes without an icon or a tooltip, so the caller has to set
// both.
QToolButton* iconButton(const QString& objectName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIconSize(QSize(VLTypeSize::caption + 2, VLTypeSize::caption + 2));
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    VLPointerStyle::apply(*button);
    return button;
}

} // namespace

MenuBarResultCard::MenuBarResultCard(bool reduceMotion, ContinuousClock& clock, QWidget* parent)
    : QWidget(parent)
    , text_(new VLTruncatedText(VLFont::font(VLTypeSize::body), VLColor::textPrimary(), lineLimit,
                                this))
    , summary_(new VLLabel(QString(), VLFont::font(VLTypeSize::tag, QFont::DemiBold),
                           VLColor::textTertiary(), this))
    , insert_(iconButton(QStringLiteral("insertButton"), this))
    , copy_(iconButton(QStringLiteral("copyButton"), this))
    , transition_(new VLAnimationDriver(clock, 1.0, this))
    , transitionEffect_(new RecordingPillSlideEffect(!reduceMotion, this)) {
    setObjectName(QStringLiteral("lastResultCard"));
    text_->setObjectName(QStringLiteral("lastTranscriptionText"));
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Right-clicking the text opens the card's menu, not the label's.
    text_->setContextMenuPolicy(Qt::NoContextMenu);
    summary_->setObjectName(QStringLiteral("resultSummary"));
    summary_->setElided(true);
    insert_->setIcon(
        SymbolIcon::icon(QStringLiteral("text.insert"), VLColor::primary(), VLTypeSize::caption));
    insert_->setToolTip(QStringLiteral("Insert at cursor"));
    insert_->setAccessibleName(QStringLiteral("Insert at cursor"));
    // Gives the copy button its first icon, tooltip and accessible name.
    setCopied(false);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(VLSpacing::medium);
    actions->addWidget(insert_);
    actions->addWidget(copy_);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(0);
    // The stretch of 1 hands all spare width to the summary, which keeps the buttons together at
    // the far edge.
    footer->addWidget(summary_, 1);
    footer->addLayout(actions);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(VLSpacing::medium, VLSpacing::medium, VLSpacing::medium,
                               VLSpacing::medium);
    column->setSpacing(VLSpacing::small);
    column->addWidget(text_);
    column->addLayout(footer);

    connect(insert_, &QToolButton::clicked, this, &MenuBarResultCard::insertRequested);
    connect(copy_, &QToolButton::clicked, this, &MenuBarResultCard::copyRequested);

    // The widget takes ownership of the effect, and its children are drawn through it too, so text
    // and buttons move and fade with the card.
    setGraphicsEffect(transitionEffect_);
    connect(transition_, &VLAnimationDriver::valueChanged, transitionEffect_,
            &RecordingPillSlideEffect::setProgress);
    // The end of a fade in arrives here as well, so the current wish decides: a card called back
    // in the meantime stays visible.
    connect(transition_, &VLAnimationDriver::finished, this, [this] {
        if (!isPresented()) {
            hide();
        }
    });
    // Leaves presented_ empty, so the next setPresented() still counts as the first one.
    hide();
}

// A repeated call with the same value returns at once, so callers may call this on every refresh
// without restarting a running transition. For example, a first call with false jumps to 0.0 and
// stays hidden, a later true shows the card and animates to 1.0, and another true does nothing.
void MenuBarResultCard::setPresented(bool presented) {
    // Has to be read before presented_ is assigned below, since it holds a value from then on.
    const bool first = !presented_.has_value();
    if (!first && *presented_ == presented) {
        return;
    }
    presented_ = presented;
    // A card on its way out takes no more clicks: its text is already gone.
    setAttribute(Qt::WA_TransparentForMouseEvents, !presented);
    if (first) {
        transition_->jumpTo(presented ? 1.0 : 0.0);
        setVisible(presented);
        return;
    }
    // The card must be visible for its fade in to be seen. On the way out nothing is hidden here;
    // that waits for the driver's finished signal.
    if (presented) {
        show();
    }
    transition_->animateTo(presented ? 1.0 : 0.0, VLAnimation::standard());
}

double MenuBarResultCard::entrance() const {
    return transition_->value();
}

double MenuBarResultCard::slideOffset() const {
    return transitionEffect_->offset(height());
}

// Compares with the full text, not the truncated one on screen, and leaves the label alone when
// nothing has changed.
void MenuBarResultCard::setContent(const QString& text, const QString& summary) {
    if (text_->fullText() != text) {
        text_->setFullText(text);
    }
    summary_->setText(summary);
}

// The state is kept in no member: icon, wording and the dynamic property "copied" carry it, so all
// of them have to change together.
void MenuBarResultCard::setCopied(bool copied) {
    const QString tip = copied ? QStringLiteral("Copied!") : QStringLiteral("Copy to clipboard");
    copy_->setIcon(SymbolIcon::icon(
        copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"),
        copied ? VLColor::success() : VLColor::textSecondary(), VLTypeSize::caption));
    copy_->setToolTip(tip);
    copy_->setAccessibleName(tip);
    copy_->setProperty("copied", copied);
}

QString MenuBarResultCard::text() const {
    return text_->fullText();
}

QString MenuBarResultCard::summary() const {
    return summary_->text();
}

// Only the rounded shape is filled, so the parent's background shows at the corners.
void MenuBarResultCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), VLRadius::panel, VLRadius::panel);
    painter.fillPath(shape, VLColor::surface());
}

// The menu can live on the stack because exec() returns only once it has closed. Its entries emit
// the same signals as the buttons, so both ways behave alike.
void MenuBarResultCard::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("lastResultMenu"));
    menu.addAction(SymbolIcon::icon(QStringLiteral("text.insert"), VLColor::textPrimary(),
                                    VLTypeSize::caption),
                   QStringLiteral("Insert at Cursor"), this, &MenuBarResultCard::insertRequested);
    menu.addAction(
        SymbolIcon::icon(QStringLiteral("doc.on.doc"), VLColor::textPrimary(), VLTypeSize::caption),
        QStringLiteral("Copy"), this, &MenuBarResultCard::copyRequested);
    menu.exec(event->globalPos());
}

} // namespace velmora
