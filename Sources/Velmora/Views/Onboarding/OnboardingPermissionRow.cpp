/*
 * Shows one permission as a card whose fixed parts are built once and whose changing parts are
 * made anew. The constructor lays out symbol, title and subtitle, and render() then builds badge,
 * hint and accessory from the status and the two optional notes. The setters store a value and
 * render only when it differs, so a repeated value leaves the current button in place. Since the
 * result depends on the stored fields alone, the setters can be called in any order.
 */
#include "OnboardingPermissionRow.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLDisplayTypeSize.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSoftBreakLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Onboarding/OnboardingBadge.h"
#include "Velmora/Views/Onboarding/OnboardingCard.h"
#include "Velmora/Views/Onboarding/OnboardingSymbolCircle.h"
#include "VelmoraCore/Permissions/MicrophoneAuthorization.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {
namespace {

constexpr int iconDiameter = 36;
constexpr double badgeFillOpacity = 0.12;

} // namespace

// The parameter is moved into content_ in the initialiser list, so the body must read content_
// from there on. render() comes last because it needs row_, texts_ and titleLine_ in place.
OnboardingPermissionRow::OnboardingPermissionRow(Content content, PermissionStatus status,
                                                 QWidget* parent)
    : QWidget(parent), content_(std::move(content)), status_(status) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new OnboardingCard(VLColor::surfaceElevated(), this);
    outer->addWidget(card);

    row_ = card->makeContentLayout<QHBoxLayout>(VLSpacing::large);
    row_->addWidget(new OnboardingSymbolCircle(content_.icon, content_.iconColor, iconDiameter,
                                               VLDisplayTypeSize::tileSymbol, card),
                    0, Qt::AlignTop);

    texts_ = new QVBoxLayout;
    texts_->setContentsMargins(0, 0, 0, 0);
    texts_->setSpacing(VLSpacing::xxSmall);
    titleLine_ = new QHBoxLayout;
    titleLine_->setContentsMargins(0, 0, 0, 0);
    titleLine_->setSpacing(VLSpacing::xSmall);
    auto* title = new VLLabel(content_.title, VLFont::font(VLTypeSize::callout, QFont::Medium),
                              VLColor::textPrimary(), card);
    title->setObjectName(QStringLiteral("permissionTitle"));
    titleLine_->addWidget(title);
    titleLine_->addStretch();
    texts_->addLayout(titleLine_);
    // A subtitle's line break balances two lines where each fits.
    auto* subtitle = new VLSoftBreakLabel(content_.subtitle, VLFont::font(VLTypeSize::body),
                                          VLColor::textSecondary(), card);
    subtitle->setObjectName(QStringLiteral("permissionSubtitle"));
    texts_->addWidget(subtitle);
    // Stretch 1 gives the texts the row's spare width, which keeps the accessory, added after them
    // with stretch 0, at the trailing edge.
    row_->addLayout(texts_, 1);
    render();
}

void OnboardingPermissionRow::setStatus(PermissionStatus status) {
    if (status != status_) {
        status_ = status;
        render();
    }
}

void OnboardingPermissionRow::setRestrictionNote(std::optional<QString> note) {
    if (note != restrictionNote_) {
        restrictionNote_ = std::move(note);
        render();
    }
}

void OnboardingPermissionRow::setUnavailableNote(std::optional<QString> note) {
    if (note != unavailableNote_) {
        unavailableNote_ = std::move(note);
        render();
    }
}

// A granted status outranks the note: with a note set, denied counts as unavailable but granted
// does not.
bool OnboardingPermissionRow::isUnavailable() const {
    return status_ != PermissionStatus::granted && unavailableNote_.has_value();
}

// The order of the checks decides which text wins. The unavailable note comes first, then the
// restriction note for a missing sound server (with a standard message as fallback) or a
// restricted status. Restricted without a note falls through to deniedHint, as do notDetermined
// and denied, and that may itself be unset. Granted gives no hint.
std::optional<QString> OnboardingPermissionRow::hintText() const {
    if (isUnavailable()) {
        return unavailableNote_;
    }
    if (status_ == PermissionStatus::soundServerMissing) {
        return restrictionNote_.value_or(soundServerNotRunningMessage);
    }
    if (status_ == PermissionStatus::restricted && restrictionNote_) {
        return restrictionNote_;
    }
    if (status_ == PermissionStatus::granted) {
        return std::nullopt;
    }
    return content_.deniedHint;
}

// The old badge and hint are deleted before new ones are added. Deleting a widget also takes it
// out of its layout, so the fixed items are back in their original positions by then.
void OnboardingPermissionRow::render() {
    QWidget* card = row_->parentWidget();
    delete badge_;
    badge_ = nullptr;
    delete hint_;
    hint_ = nullptr;
    const bool granted = status_ == PermissionStatus::granted;
    // Nothing to recommend where nothing can be had.
    if (content_.badge && !granted && !isUnavailable()) {
        badge_ =
            new OnboardingBadge(*content_.badge,
                                {.font = VLFont::font(VLTypeSize::caption, QFont::DemiBold),
                                 .text = VLColor::accent(),
                                 .fill = VLColor::withOpacity(VLColor::accent(), badgeFillOpacity),
                                 .radius = std::nullopt,
                                 .horizontalPadding = VLSpacing::xSmall,
                                 .verticalPadding = VLSpacing::hairline},
                                card);
        badge_->setObjectName(QStringLiteral("permissionBadge"));
        // Without a badge the line holds the title at 0 and the stretch at 1, so inserting at 1
        // puts the badge right after the title.
        titleLine_->insertWidget(1, badge_, 0, Qt::AlignVCenter);
    }
    if (const std::optional<QString> hintLine = hintText()) {
        auto* hint = new VLSymbolLabel(VLFont::font(VLTypeSize::caption), card);
        hint->setContent(isUnavailable() ? QStringLiteral("exclamationmark.triangle")
                                         : QStringLiteral("plus.app"),
                         *hintLine, VLColor::warning());
        hint->setWordWrap(true);
        hint->setContentsMargins(0, VLSpacing::xxSmall, 0, 0);
        hint_ = hint;
        hint_->setObjectName(QStringLiteral("permissionHint"));
        texts_->addWidget(hint_);
    }
    QWidget* accessory = makeAccessory();
    // Null on the first render, called from the constructor, when the control is appended after
    // the texts. Later renders put the new control in the old one's place.
    if (accessory_ != nullptr) {
        row_->replaceWidget(accessory_, accessory);
        // The old control may be the one whose click led here.
        accessory_->hide();
        // Deletion waits for the event loop, so a click handler still running on this button can
        // return first; hiding it covers the time until then.
        accessory_->deleteLater();
    } else {
        row_->addWidget(accessory, 0, Qt::AlignTop);
    }
    accessory_ = accessory;
}

// Returns a new widget parented to the card and leaves accessory_ alone; render() puts it in
// place. Where no control fits it hands back a hidden widget rather than null, because render()
// needs something to insert now and replace later.
QWidget* OnboardingPermissionRow::makeAccessory() {
    QWidget* card = row_->parentWidget();
    const auto button = [card](const QString& text, const std::function<void()>& action) {
        auto* pressable = new QPushButton(text, card);
        pressable->setFont(VLFont::font(VLTypeSize::body));
        VLPointerStyle::apply(*pressable);
        // The action is copied into the connection, so it does not depend on the reference passed
        // in. An unset action makes the button do nothing instead of throwing
        // std::bad_function_call.
        QObject::connect(pressable, &QPushButton::clicked, pressable, [action] {
            if (action) {
                action();
            }
        });
        return pressable;
    };
    if (isUnavailable()) {
        // The note in the hint's place says it all; no control could help.
        auto* none = new QWidget(card);
        none->setObjectName(QStringLiteral("permissionUnavailable"));
        none->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        none->hide();
        return none;
    }
    QWidget* accessory = nullptr;
    // Each case must set accessory, since it is dereferenced after the switch.
    switch (status_) {
    case PermissionStatus::granted: {
        auto* allowed = new VLSymbolLabel(VLFont::font(VLTypeSize::body), card);
        allowed->setContent(QStringLiteral("checkmark"), allowedText, VLColor::success());
        accessory = allowed;
        accessory->setObjectName(QStringLiteral("permissionAllowed"));
        break;
    }
    case PermissionStatus::notDetermined: {
        QPushButton* grant = button(content_.grantLabel, content_.onGrant);
        VLStyleSheet::applyProminentButton(*grant, VLStyleSheet::ControlSize::small);
        accessory = grant;
        accessory->setObjectName(QStringLiteral("permissionGrantButton"));
        break;
    }
    case PermissionStatus::denied: {
        QPushButton* open = button(openSettingsText, content_.onOpenSettings);
        VLStyleSheet::applyBorderedButton(*open, VLStyleSheet::ControlSize::small);
        accessory = open;
        accessory->setObjectName(QStringLiteral("permissionOpenSettingsButton"));
        break;
    }
    case PermissionStatus::restricted:
        accessory =
            new VLLabel(restrictedText, VLFont::font(VLTypeSize::body), VLColor::warning(), card);
        accessory->setObjectName(QStringLiteral("permissionRestricted"));
        accessory->setVisible(!restrictionNote_);
        break;
    case PermissionStatus::soundServerMissing: {
        // The hint names the sound server; no control could help.
        auto* none = new QWidget(card);
        none->setObjectName(QStringLiteral("permissionRestricted"));
        none->hide();
        accessory = none;
        break;
    }
    }
    accessory->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return accessory;
}

} // namespace velmora
