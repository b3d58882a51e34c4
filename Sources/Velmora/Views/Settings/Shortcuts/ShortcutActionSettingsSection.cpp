/*
 * Builds a settings section whose rows are described by plain data and driven by callbacks, so the
 * same widget serves every kind of shortcut list. setRows() discards the old row widgets, has
 * makeRow() build new ones and ends in refresh(), which asks the closures for the chord text, the
 * recording state and whether there is something to clear. Clicks go the other way: a button
 * passes its row's id to a closure and changes nothing here, so whoever supplies the closures must
 * call refresh() once the state has changed. The id is the link throughout, as it is built into
 * the object names that later lookups use.
 */
#include "ShortcutActionSettingsSection.h"

#include "ShortcutKeyButton.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLInteractiveButton.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmora {

ShortcutActionSettingsSection::ShortcutActionSettingsSection(const QString& title,
                                                             const QString& footer,
                                                             Closures closures, QWidget* parent,
                                                             ContinuousClock& clock)
    : QWidget(parent), closures_(std::move(closures)), clock_(clock) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    section_ = new SSection(clock_, title, footer, this);
    column->addWidget(section_);
    // The rows get a host of their own, so setRows() can empty its layout without touching the
    // section's title or footer, and lookups by object name search the rows alone.
    rowsHost_ = new QWidget;
    rowsLayout_ = new QVBoxLayout(rowsHost_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    section_->addWidget(rowsHost_);
}

void ShortcutActionSettingsSection::setRows(const QList<Row>& rows) {
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        // Later: a row may be rebuilt from inside one of its own signals.
        if (QWidget* widget = item->widget()) {
            // Taking the old row out of the host at once matters because deletion is deferred:
            // were it still a child, findChild() could return the old button instead of the new
            // one with the same id.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() hands the layout item to the caller, and deleting it leaves the widget it
        // wrapped alone.
        delete item;
    }
    rows_ = rows;
    for (qsizetype index = 0; index < rows_.size(); ++index) {
        // Dividers go between rows only: three rows get two, and a single row gets none.
        if (index > 0) {
            rowsLayout_->addWidget(new SDivider);
        }
        rowsLayout_->addWidget(makeRow(rows_.at(index)));
    }
    // makeRow() sets neither the chord text nor the clear button's visibility, so new rows are
    // incomplete until this call.
    refresh();
}

QWidget* ShortcutActionSettingsSection::makeRow(const Row& row) {
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    // A row with a symbol has one line and its helpText is not drawn; without a symbol the title
    // and the help are stacked.
    if (row.symbol) {
        auto* label = new VLSymbolLabel(VLFont::font(VLTypeSize::body));
        label->setObjectName(QStringLiteral("rowTitle_") + row.id);
        label->setContent(*row.symbol, row.title, VLColor::textPrimary());
        line->addWidget(label, 0, Qt::AlignVCenter);
    } else {
        auto* texts = new QVBoxLayout;
        texts->setSpacing(textSpacing);
        auto* title =
            new VLLabel(row.title, VLFont::font(VLTypeSize::body), VLColor::textPrimary());
        title->setObjectName(QStringLiteral("rowTitle_") + row.id);
        auto* help =
            new VLLabel(row.helpText, VLFont::font(VLTypeSize::caption), VLColor::textTertiary());
        help->setObjectName(QStringLiteral("rowHelp_") + row.id);
        texts->addWidget(title);
        texts->addWidget(help);
        line->addLayout(texts);
    }
    line->addStretch(1);

    auto* button = new ShortcutKeyButton(nullptr, clock_);
    button->setObjectName(QStringLiteral("shortcutButton_") + row.id);
    button->setToolTip(row.buttonToolTip.isEmpty() ? row.helpText : row.buttonToolTip);
    // The handlers outlive the row reference, so they capture a copy of the id.
    const QString id = row.id;
    connect(button, &QAbstractButton::clicked, this, [this, id] {
        if (closures_.onCaptureTapped) {
            closures_.onCaptureTapped(id);
        }
    });
    line->addWidget(button, 0, Qt::AlignVCenter);

    auto* clear = new VLInteractiveButton(nullptr, clock_);
    clear->setObjectName(QStringLiteral("clearButton_") + row.id);
    clear->setFlat(true);
    clear->setIcon(SymbolIcon::icon(QStringLiteral("xmark.circle.fill"), VLColor::textTertiary(),
                                    clearSymbolSize));
    clear->setIconSize(QSize(clearSymbolSize, clearSymbolSize));
    // The 12 pixel symbol sits in a 20 pixel square, which leaves 4 pixels around it to click.
    clear->setFixedSize(clearSymbolSize + 8, clearSymbolSize + 8);
    clear->setToolTip(row.clearToolTip);
    clear->setAccessibleName(row.clearAccessibleName);
    // Keeps Enter in a dialog from triggering the clear button as its default.
    clear->setAutoDefault(false);
    VLPointerStyle::apply(*clear);
    connect(clear, &QAbstractButton::clicked, this, [this, id] {
        if (closures_.onClearTapped) {
            closures_.onClearTapped(id);
        }
    });
    line->addWidget(clear, 0, Qt::AlignVCenter);
    return new SRow(line, nullptr, clock_);
}

// Copes with closures left empty: the field then reads "Set Shortcut", shows as not recording and
// has no clear button. It updates the existing widgets in place, so it can run as often as the
// state changes.
void ShortcutActionSettingsSection::refresh() {
    for (const Row& row : std::as_const(rows_)) {
        if (ShortcutKeyButton* button = shortcutButton(row.id)) {
            button->setChordText(closures_.displayValue ? closures_.displayValue(row.id)
                                                        : setShortcutText);
            button->setRecording(closures_.isRecording && closures_.isRecording(row.id));
        }
        if (QAbstractButton* clear = clearButton(row.id)) {
            clear->setVisible(closures_.hasShortcut && closures_.hasShortcut(row.id));
        }
    }
}

// Searches by object name below the rows' host and returns null for an unknown id. Ids must be
// unique within a section, since with duplicates one button would be found for both rows.
ShortcutKeyButton* ShortcutActionSettingsSection::shortcutButton(const QString& id) const {
    return rowsHost_->findChild<ShortcutKeyButton*>(QStringLiteral("shortcutButton_") + id);
}

QAbstractButton* ShortcutActionSettingsSection::clearButton(const QString& id) const {
    return rowsHost_->findChild<QAbstractButton*>(QStringLiteral("clearButton_") + id);
}

} // namespace velmora
