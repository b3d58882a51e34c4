/*
 * Lays out the date, a text editor and the Cancel and Save buttons, and reports what the user does
 * through the callbacks in Inputs. Each edit goes to onTextChanged and then re-evaluates whether
 * saving is allowed; the button and the keyboard action are enabled together from that answer.
 * Both lead to save(), which checks again and calls onSave without passing text, so the caller has
 * to keep the latest text it was sent. The button handlers do not close the dialog; that is left
 * to the callbacks.
 */
#include "HistoryEditSheet.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSheet.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/KeyboardShortcutCommandList.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Shortcuts/InterfaceShortcutStore.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

HistoryEditSheet::HistoryEditSheet(Inputs inputs, InterfaceShortcutStore& interfaceShortcutStore,
                                   const LocalizedDateFormatter& dates, QWidget* parent)
    : QDialog(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("historyEditSheet"));
    VLSheet::apply(*this, fixedSheetSize);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(VLSpacing::xLarge, VLSpacing::xLarge, VLSpacing::xLarge,
                               VLSpacing::xLarge);
    column->setSpacing(VLSpacing::large);
    column->addWidget(new VLLabel(QStringLiteral("Edit Transcription"),
                                  VLFont::font(VLTypeSize::callout, QFont::Medium),
                                  VLColor::textPrimary(), this));
    auto* date = new VLLabel(dates.abbreviatedDateShortTime(inputs_.createdAt),
                             VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), this);
    date->setObjectName(QStringLiteral("historyEditDate"));
    column->addWidget(date);

    editor_ = new QPlainTextEdit(inputs_.text, this);
    editor_->setObjectName(QStringLiteral("historyEditText"));
    editor_->setFont(VLFont::font(VLTypeSize::headline));
    editor_->setMinimumHeight(180 - VLSpacing::xLarge * 2);
    editor_->document()->setDocumentMargin(VLSpacing::medium);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(editor_, 1);

    auto* note =
        new VLLabel(QStringLiteral("Saving a correction can teach ") + AppBranding::displayName +
                        QStringLiteral(" your preferred vocabulary when auto-learn is "
                                       "enabled."),
                    VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), this);
    note->setObjectName(QStringLiteral("historyEditNote"));
    note->setWordWrap(true);
    column->addWidget(note);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("historyEditCancelButton"));
    cancel->setToolTip(QStringLiteral("Discard changes"));
    // Push buttons in a QDialog are auto-default unless told otherwise, so Return pressed outside
    // the editor could click one of them; Save is switched off the same way.
    cancel->setAutoDefault(false);
    VLStyleSheet::applyBorderedButton(*cancel);
    VLPointerStyle::apply(*cancel);
    buttons->addWidget(cancel);
    saveButton_ = new QPushButton(QStringLiteral("Save Changes"), this);
    saveButton_->setObjectName(QStringLiteral("historyEditSaveButton"));
    saveButton_->setAccessibleName(QStringLiteral("Save edited transcription"));
    saveButton_->setToolTip(QStringLiteral("Save edited transcription"));
    saveButton_->setAutoDefault(false);
    VLStyleSheet::applyBorderedButton(*saveButton_, VLStyleSheet::ControlSize::regular,
                                      VLStyleSheet::Tint::tinted);
    VLPointerStyle::apply(*saveButton_);
    buttons->addWidget(saveButton_);
    column->addLayout(buttons);

    // The lambda holds the store by reference and asks it on each call, so it must not be called
    // after the store is gone.
    const KeyboardShortcutCommandList<InterfaceShortcutAction> list(
        historyEditCommandRegistry(), [&interfaceShortcutStore](InterfaceShortcutAction action) {
            return interfaceShortcutStore.shortcut(action);
        });
    saveChord_ = list.body(*this);
    // Guarded copies for the lambda below: a QPointer turns null when its action is deleted, so a
    // later shortcut change skips that action instead of calling rebind() on a dangling pointer.
    QList<QPointer<KeyboardShortcutCommandAction>> bound;
    for (KeyboardShortcutCommandAction* action : saveChord_) {
        bound.append(action);
    }
    connect(&interfaceShortcutStore, &ShortcutStore::shortcutsChanged, this, [bound] {
        for (const QPointer<KeyboardShortcutCommandAction>& action : bound) {
            if (action) {
                action->rebind();
            }
        }
    });

    // Connected after the editor has received its initial text, so opening the sheet does not
    // count as an edit. That is why updateSaveEnabled() is also called once at the end of the
    // constructor.
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        if (inputs_.onTextChanged) {
            inputs_.onTextChanged(editor_->toPlainText());
        }
        updateSaveEnabled();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (inputs_.onCancel) {
            inputs_.onCancel();
        }
    });
    connect(saveButton_, &QPushButton::clicked, this, &HistoryEditSheet::save);
    updateSaveEnabled();
}

// The command captures this, so it must not run after the sheet is destroyed. The label lambdas
// ignore their argument because there is a single command; a second one would need them to tell
// the actions apart.
KeyboardShortcutCommandRegistry<InterfaceShortcutAction>
HistoryEditSheet::historyEditCommandRegistry() {
    KeyboardShortcutCommandRegistry<InterfaceShortcutAction> registry;
    registry.commands = {{InterfaceShortcutAction::saveEditedHistoryRecord, [this] {
                              save();
                          }}};
    registry.accessibilityLabel = [](InterfaceShortcutAction) {
        return QStringLiteral("Save edited transcription");
    };
    registry.label = [](InterfaceShortcutAction) {
        return QStringLiteral("Save Changes");
    };
    return registry;
}

bool HistoryEditSheet::canSave() const {
    // Trimming serves the test only: two blanks and a line break trim to nothing and block saving,
    // while " ok " passes and was sent to onTextChanged with its blanks.
    return !editor_->toPlainText().trimmed().isEmpty();
}

void HistoryEditSheet::updateSaveEnabled() {
    const bool enabled = canSave();
    saveButton_->setEnabled(enabled);
    for (KeyboardShortcutCommandAction* action : saveChord_) {
        action->setEnabled(enabled);
    }
}

// Shared by the button and the chord. Checking again here keeps blank text from being saved even
// if a control's enabled state were out of date; without an onSave callback nothing happens.
void HistoryEditSheet::save() {
    if (canSave() && inputs_.onSave) {
        inputs_.onSave();
    }
}

} // namespace velmora
