/*
 * Shows a text field with a clear button in a tinted panel and reports its text through a
 * callback. Typing, the clear button and Escape go through writeQuery(), which shows or hides the
 * button and calls out. A query set from outside goes through setQuery(), which calls nothing, so
 * the owner can echo back what it was told without a loop. An event filter on the field follows
 * its focus for the outline and takes Escape before the field sees it.
 */
#include "HistorySearchBar.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLInteractiveButton.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTintedPanel.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace velmora {

HistorySearchBar::HistorySearchBar(const QString& query,
                                   std::function<void(const QString&)> onQueryChanged,
                                   ContinuousClock& clock, QWidget* parent)
    : HistorySearchBar(query, std::move(onQueryChanged), clock, parent, Appearance{}) {}

HistorySearchBar::HistorySearchBar(const QString& query,
                                   std::function<void(const QString&)> onQueryChanged,
                                   ContinuousClock& clock, QWidget* parent, Appearance appearance)
    : QWidget(parent), onQueryChanged_(std::move(onQueryChanged)), outlined_(appearance.outlined) {
    setObjectName(appearance.objectName);
    // The workspace places the field: it starts at the edge its other
    // sections start at.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* panel =
        new VLTintedPanel(outlined_ ? VLColor::withOpacity(VLColor::surfaceElevated(), 0.5)
                                    : VLColor::surfaceElevated(),
                          VLRadius::tile, this);
    panel_ = panel;
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(VLSpacing::medium, VLSpacing::small, VLSpacing::medium,
                            VLSpacing::small);
    row->setSpacing(VLSpacing::small);

    auto* glass = new QLabel(panel);
    glass->setPixmap(SymbolIcon::pixmap(QStringLiteral("magnifyingglass"), VLColor::textTertiary(),
                                        VLTypeSize::body, devicePixelRatioF()));
    glass->setAccessibleName(QString());
    row->addWidget(glass);

    field_ = new QLineEdit(query, panel);
    field_->setObjectName(appearance.fieldObjectName);
    field_->setPlaceholderText(appearance.placeholder);
    field_->setFont(VLFont::font(VLTypeSize::body));
    field_->setFrame(false);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    field_->installEventFilter(this);
    row->addWidget(field_, 1);

    clearButton_ = new VLInteractiveButton(panel, clock);
    clearButton_->setObjectName(QStringLiteral("clearSearchButton"));
    clearButton_->setFlat(true);
    clearButton_->setIcon(SymbolIcon::icon(QStringLiteral("xmark.circle.fill"),
                                           VLColor::textTertiary(), VLTypeSize::body));
    clearButton_->setAccessibleName(QStringLiteral("Clear search"));
    clearButton_->setToolTip(QStringLiteral("Clear search query"));
    // Without this a click on the button would take the keyboard focus away from the field.
    clearButton_->setFocusPolicy(Qt::NoFocus);
    VLPointerStyle::apply(*clearButton_);
    clearButton_->setVisible(!query.isEmpty());
    row->addWidget(clearButton_);
    outer->addWidget(panel);
    updateOutline();

    // textEdited fires for the user's edits but not for setText() or clear(). That keeps
    // setQuery() silent, and it is why the clear button and Escape call writeQuery() themselves.
    connect(field_, &QLineEdit::textEdited, this,
            [this](const QString& text) { writeQuery(text); });
    connect(clearButton_, &QPushButton::clicked, this, [this] {
        field_->clear();
        writeQuery(QString());
    });
}

void HistorySearchBar::setQuery(const QString& query) {
    // Setting the same text again would move the cursor to the end, which would show when a query
    // typed in the middle of the text comes back from the owner.
    if (field_->text() != query) {
        field_->setText(query);
    }
    clearButton_->setVisible(!query.isEmpty());
}

QString HistorySearchBar::query() const {
    return field_->text();
}

void HistorySearchBar::focusField() {
    field_->setFocus(Qt::ShortcutFocusReason);
}

bool HistorySearchBar::isFieldFocused() const {
    return field_->hasFocus();
}

void HistorySearchBar::updateOutline() {
    if (outlined_) {
        panel_->setBorder(field_->hasFocus() ? VLColor::withOpacity(VLColor::primary(), 0.25)
                                             : VLColor::surfaceRaised());
    }
}

bool HistorySearchBar::eventFilter(QObject* watched, QEvent* event) {
    // Qt has already moved the focus when these events arrive, so hasFocus() in updateOutline()
    // tells the new state.
    if (watched == field_ &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        updateOutline();
    }
    // Qt sends ShortcutOverride before the key press. Accepting it claims Escape for the field, so
    // a window shortcut on the same key does not fire; the clearing waits for the KeyPress that
    // follows and so happens once.
    if (watched == field_ &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            if (event->type() == QEvent::KeyPress) {
                field_->clear();
                writeQuery(QString());
                field_->clearFocus();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HistorySearchBar::writeQuery(const QString& query) {
    clearButton_->setVisible(!query.isEmpty());
    if (onQueryChanged_) {
        onQueryChanged_(query);
    }
}

} // namespace velmora
