/*
 * Lays out a permission's texts beside one status widget and exchanges that widget as a whole when
 * what it shows changes. The setters compare first, store the new value and then call
 * replaceStatusElement, which has makeStatusElement choose between a mark, a button and a note.
 * That choice reads the status and both notes, so the state must be stored before the rebuild. A
 * reference taken from statusElement() is good only until the next rebuild.
 */
#include "PermissionRow.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "VelmoraCore/Permissions/MicrophoneAuthorization.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace velmora {

PermissionRow::PermissionRow(const QString& title, const QString& description,
                             PermissionStatus status, std::function<void()> onRequest,
                             std::function<void()> onOpenSettings, QWidget* parent)
    : QWidget(parent)
    , status_(status)
    , onRequest_(std::move(onRequest))
    , onOpenSettings_(std::move(onOpenSettings))
    , row_(new QHBoxLayout(this)) {
    row_->setContentsMargins(0, 0, 0, 0);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    title_ = new VLLabel(title, VLFont::font(VLTypeSize::headline),
                         palette().color(foregroundRole()), this);
    title_->setObjectName(QStringLiteral("permissionTitle"));
    texts->addWidget(title_);
    description_ =
        new VLLabel(description, VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), this);
    description_->setObjectName(QStringLiteral("permissionDescription"));
    description_->setWordWrap(true);
    texts->addWidget(description_);
    // The stretch of 1 against the status element's 0 gives the texts the spare width and keeps
    // the element at the trailing edge.
    row_->addLayout(texts, 1);

    // Both notes are still empty here, so the first element follows from the status alone.
    statusElement_ = makeStatusElement();
    row_->addWidget(statusElement_, 0, Qt::AlignVCenter);
}

void PermissionRow::setStatus(PermissionStatus status) {
    // An unchanged status keeps the present widget, and with it a button's keyboard focus.
    if (status == status_) {
        return;
    }
    status_ = status;
    replaceStatusElement();
}

void PermissionRow::setRestrictionNote(std::optional<QString> note) {
    if (note == restrictionNote_) {
        return;
    }
    restrictionNote_ = std::move(note);
    // The note is kept under every status, but just these two show it. Under the others a rebuild
    // would change nothing, and the note appears once setStatus brings one of them.
    if (status_ == PermissionStatus::restricted ||
        status_ == PermissionStatus::soundServerMissing) {
        replaceStatusElement();
    }
}

void PermissionRow::setUnavailableNote(std::optional<QString> note) {
    if (note == unavailableNote_) {
        return;
    }
    unavailableNote_ = std::move(note);
    // A granted row shows its mark whatever this note says, so it has nothing to rebuild.
    if (status_ != PermissionStatus::granted) {
        replaceStatusElement();
    }
}

void PermissionRow::replaceStatusElement() {
    QWidget* replaced = statusElement_;
    // The new element is made while the old one still sits in the layout, because the old one is
    // how replaceWidget finds the place to fill.
    statusElement_ = makeStatusElement();
    row_->replaceWidget(replaced, statusElement_);
    delete replaced;
}

QWidget* PermissionRow::makeStatusElement() {
    // Tested ahead of the switch so that it outranks the buttons and the restriction note: a
    // denied permission with this note set shows the note and no "Open Settings" button.
    if (status_ != PermissionStatus::granted && unavailableNote_) {
        return makeNote(*unavailableNote_, true, "permissionUnavailable");
    }
    switch (status_) {
    case PermissionStatus::granted: {
        auto* granted = new VLSymbolLabel(VLFont::font(VLTypeSize::caption), this);
        granted->setContent(QStringLiteral("checkmark.circle.fill"), grantedText,
                            VLColor::primary());
        granted->setObjectName(QStringLiteral("permissionGranted"));
        return granted;
    }
    case PermissionStatus::notDetermined: {
        QPushButton* grant = makeButton(grantText, grantHelp, true, onRequest_);
        grant->setObjectName(QStringLiteral("permissionGrantButton"));
        return grant;
    }
    case PermissionStatus::denied: {
        QPushButton* open = makeButton(openSettingsText, openSettingsHelp, false, onOpenSettings_);
        open->setObjectName(QStringLiteral("permissionOpenSettingsButton"));
        return open;
    }
    case PermissionStatus::soundServerMissing:
        // The default text is a sentence too, so this note wraps with or without a caller's text.
        return makeNote(restrictionNote_.value_or(soundServerNotRunningMessage), true,
                        "permissionRestricted");
    case PermissionStatus::restricted:
        break;
    }
    // The restricted status arrives here through its break. Without a note it shows the single
    // word unwrapped; with one, the text is laid out as a sentence.
    return makeNote(restrictionNote_.value_or(restrictedText), restrictionNote_.has_value(),
                    "permissionRestricted");
}

QWidget* PermissionRow::makeNote(const QString& text, bool sentence, const char* objectName) {
    auto* note = new VLLabel(text, VLFont::font(VLTypeSize::caption), VLColor::warning(), this);
    note->setObjectName(QString::fromLatin1(objectName));
    if (sentence) {
        // A sentence, not a word: it wraps beside the row's title rather than
        // widening the page past a small window.
        note->setWordWrap(true);
        note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        note->setMinimumWidth(restrictionNoteMinimumWidth);
        note->setMaximumWidth(restrictionNoteMaximumWidth);
    }
    return note;
}

QPushButton* PermissionRow::makeButton(const QString& text, const QString& help, bool prominent,
                                       const std::function<void()>& action) {
    auto* button = new QPushButton(text, this);
    if (prominent) {
        VLStyleSheet::applyProminentButton(*button, VLStyleSheet::ControlSize::small);
    } else {
        VLStyleSheet::applyBorderedButton(*button, VLStyleSheet::ControlSize::small,
                                          VLStyleSheet::Tint::tinted);
    }
    button->setToolTip(help);
    button->setAccessibleDescription(help);
    VLPointerStyle::apply(*button);
    // The lambda holds its own copy of the action, and an empty action makes the press do nothing
    // instead of throwing std::bad_function_call.
    connect(button, &QPushButton::clicked, this, [action] {
        if (action) {
            action();
        }
    });
    return button;
}

} // namespace velmora
