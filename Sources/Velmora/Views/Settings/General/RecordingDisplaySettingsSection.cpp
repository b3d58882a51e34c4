/*
 * Builds the style cards, their footer and the bound switch, and keeps cards and footer in step
 * with the stored style. A click on a card only writes to the store; the store's change signal
 * then leads to styleChanged, which reads the style back and updates what is shown. A change made
 * elsewhere through the same store object takes the same path.
 */
#include "RecordingDisplaySettingsSection.h"

#include "DisplayStyleCard.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

namespace velmora {

// The defaults parameter has been moved from by the time the body runs, so the body must use
// defaults_.
RecordingDisplaySettingsSection::RecordingDisplaySettingsSection(
    SettingsBinding<bool> showDisplay, std::shared_ptr<UserDefaultsStore> defaults,
    bool reduceMotion, ContinuousClock& clock, QWidget* parent)
    : QWidget(parent), defaults_(std::move(defaults)) {
    setObjectName(QStringLiteral("recordingDisplaySettingsSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    section_ = new SSection(clock, QStringLiteral("Recording Display"),
                            settingsFootnote(selectedStyle()), this);
    column->addWidget(section_);

    auto* cards = new QHBoxLayout;
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(VLSpacing::medium - 2 * DisplayStyleCard::glowMargin);
    for (const RecordingDisplayStyle style : allRecordingDisplayStyles) {
        auto* card = new DisplayStyleCard(style, style == selectedStyle(), reduceMotion, clock);
        connect(card, &DisplayStyleCard::clicked, this, [this, style] {
            defaults_->setString(AppPreferencesKeys::recordingDisplayStyle, toRawValue(style));
        });
        cards->addWidget(card, 1);
        cards_.append(card);
    }
    section_->addWidget(new SRow(cards, nullptr, clock));
    section_->addWidget(new SDivider);
    showDisplay_ =
        new SToggle(QStringLiteral("Show recording display while recording"),
                    QStringLiteral("When enabled, a floating pill shows waveform, timer, and "
                                   "controls during recording"),
                    std::move(showDisplay));
    showDisplay_->setObjectName(QStringLiteral("showRecordingDisplayToggle"));
    section_->addWidget(new SRow(showDisplay_, nullptr, clock));

    // The store is shared and may outlive this widget; naming this as the context object ends the
    // connection with the widget.
    connect(defaults_.get(), &UserDefaultsStore::valueChanged, this, [this](const QString& key) {
        if (key == AppPreferencesKeys::recordingDisplayStyle) {
            styleChanged();
        }
    });
}

RecordingDisplayStyle RecordingDisplaySettingsSection::selectedStyle() const {
    return defaults_->string(AppPreferencesKeys::recordingDisplayStyle) ==
                   toRawValue(RecordingDisplayStyle::notch)
               ? RecordingDisplayStyle::notch
               : RecordingDisplayStyle::panel;
}

// Relies on the constructor having made a card for each entry of allRecordingDisplayStyles. Asking
// for a style outside that list reaches Q_UNREACHABLE, which is undefined behaviour and not a
// fallback to the first card.
DisplayStyleCard& RecordingDisplaySettingsSection::card(RecordingDisplayStyle style) const {
    for (DisplayStyleCard* card : cards_) {
        if (card->style() == style) {
            return *card;
        }
    }
    Q_UNREACHABLE();
    return *cards_.first();
}

void RecordingDisplaySettingsSection::styleChanged() {
    const RecordingDisplayStyle selected = selectedStyle();
    // Visits the unchosen cards too, which clears the earlier selection without having to remember
    // it.
    for (DisplayStyleCard* card : std::as_const(cards_)) {
        card->setSelected(card->style() == selected);
    }
    section_->footerLabel()->setText(settingsFootnote(selected));
}

} // namespace velmora
