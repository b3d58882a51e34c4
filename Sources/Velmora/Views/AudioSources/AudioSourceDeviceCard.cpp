/*
 * Builds a card for one input device from a model that never changes after construction. The
 * constructor installs the column layout, then the three builders each append one row to it: name
 * and channel count, tags, buttons. There is no refresh path, so a changed device or selection
 * needs a new card. Clicks go straight to the model's callbacks, and the card does not alter its
 * own state in response.
 */
#include "AudioSourceDeviceCard.h"

#include "Velmora/Design/TagBadge.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLIconTile.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace velmora {

AudioSourceDeviceCard::AudioSourceDeviceCard(Model model, ContinuousClock& clock, QWidget* parent)
    : VLCard(CardElevation::standard, parent, clock), model_(std::move(model)) {
    setObjectName(QStringLiteral("deviceCard"));
    // The column must be installed before the builders run, because they reach it through layout()
    // and cast it to QVBoxLayout. The order of the calls is the order of the rows.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(VLSpacing::large, VLSpacing::large, VLSpacing::large,
                               VLSpacing::large);
    column->setSpacing(VLSpacing::medium);
    buildHeader();
    buildTags();
    buildButtons();
}

QStringList AudioSourceDeviceCard::tagTexts() const {
    return tags_;
}

QString AudioSourceDeviceCard::channelLine(qint64 inputChannelCount) {
    // Only a count of exactly 1 takes the singular, so 0 gives "0 input channels".
    return QString::number(inputChannelCount) + QStringLiteral(" input ") +
           (inputChannelCount == 1 ? QStringLiteral("channel") : QStringLiteral("channels"));
}

QString AudioSourceDeviceCard::iconSymbol(const AudioInputSourceDevice& device) {
    return device.isVirtual ? QStringLiteral("rectangle.3.group.bubble.left")
                            : QStringLiteral("mic");
}

void AudioSourceDeviceCard::buildHeader() {
    auto* row = new QHBoxLayout;
    row->setSpacing(VLSpacing::medium);
    auto* tile = new VLIconTile(iconSymbol(model_.device), VLIconTile::Size::small, this);
    tile->setObjectName(QStringLiteral("deviceIcon"));
    row->addWidget(tile, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(VLSpacing::xSmall);
    auto* name = new VLLabel(model_.device.name, VLFont::font(VLTypeSize::callout, QFont::Medium),
                             VLColor::textPrimary(), this);
    name->setObjectName(QStringLiteral("deviceName"));
    // A long name is cut short to fit the card, so the tooltip carries it in full.
    name->setElided(true);
    name->setToolTip(model_.device.name);
    auto* channels = new VLLabel(channelLine(model_.device.inputChannelCount),
                                 VLFont::font(VLTypeSize::caption), VLColor::textSecondary(), this);
    channels->setObjectName(QStringLiteral("deviceChannels"));
    text->addWidget(name);
    text->addWidget(channels);
    // The stretch gives the text all the width the icon tile leaves.
    row->addLayout(text, 1);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

void AudioSourceDeviceCard::buildTags() {
    // The meeting tag depends on the same flag as the meeting button, so a card that offers no
    // meeting action says nothing of meetings, even if the device is selected for them.
    const bool meetings = model_.isSelectedForMeetings && model_.showsMeetingAction;
    // The order here is the order of the badges and of tagTexts. A default, virtual device
    // selected for dictation shows "Default", "Selected for Dictation", "Virtual".
    const std::pair<bool, std::pair<QString, QColor>> candidates[] = {
        {model_.device.isDefault, {QStringLiteral("Default"), VLColor::primary()}},
        {model_.isSelectedForDictation,
         {QStringLiteral("Selected for Dictation"), VLColor::primary()}},
        {meetings, {QStringLiteral("Selected for Meetings"), VLColor::accent()}},
        {model_.device.isVirtual, {QStringLiteral("Virtual"), VLColor::secondary()}},
    };
    auto* row = new QHBoxLayout;
    row->setSpacing(VLSpacing::xSmall);
    for (const auto& [shown, tag] : candidates) {
        if (!shown) {
            continue;
        }
        auto* badge = new TagBadge(tag.first, tag.second, this);
        badge->setObjectName(QStringLiteral("deviceTag"));
        row->addWidget(badge, 0, Qt::AlignVCenter);
        // Recorded next to the badge it describes, so that tagTexts matches what is on screen.
        tags_.append(tag.first);
    }
    // The stretch takes up the spare width and keeps the badges at the left edge. The row is added
    // even when no tag applies.
    row->addStretch(1);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

void AudioSourceDeviceCard::buildButtons() {
    auto* row = new QHBoxLayout;
    row->setSpacing(VLSpacing::small);
    // The helper captures row by reference, so it must not be used after this method returns. The
    // click handler outlives it and therefore keeps its own copy of the action.
    const auto addButton = [&](const QString& name, const QString& title, bool selected,
                               const std::function<void()>& action) {
        auto* button = new QPushButton(title, this);
        button->setObjectName(name);
        VLStyleSheet::applyBorderedButton(*button, VLStyleSheet::ControlSize::small);
        VLPointerStyle::apply(*button);
        // A button whose use is already selected is disabled and serves as a label, so a click
        // cannot select the same device again.
        button->setEnabled(!selected);
        connect(button, &QPushButton::clicked, this, [action] {
            // Calling an empty std::function throws, so a model without this callback gets a
            // button that does nothing.
            if (action) {
                action();
            }
        });
        row->addWidget(button);
    };
    addButton(QStringLiteral("useForDictationButton"),
              model_.isSelectedForDictation ? QStringLiteral("Dictation Selected")
                                            : QStringLiteral("Use for Dictation"),
              model_.isSelectedForDictation, model_.onUseForDictation);
    // Without the meeting action the button is not created at all, rather than hidden or disabled.
    if (model_.showsMeetingAction) {
        addButton(QStringLiteral("useForMeetingsButton"),
                  model_.isSelectedForMeetings ? QStringLiteral("Meetings Selected")
                                               : QStringLiteral("Use for Meetings"),
                  model_.isSelectedForMeetings, model_.onUseForMeetings);
    }
    row->addStretch(1);
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

} // namespace velmora
