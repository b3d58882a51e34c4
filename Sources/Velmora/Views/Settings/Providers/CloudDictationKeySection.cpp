/*
 * Builds the settings section of one cloud speech-to-text provider and keeps its "Ready" mark in
 * step with the key field. The constructor stacks heading, key field, model line and consent
 * switch in one column and adds it to the section as a row. Text gets into the field by typing or
 * through setKeyText, and both paths apply the same test: the mark shows while the text is not
 * empty. The key isn't stored here, and consent goes through the binding handed to the switch.
 */
#include "CloudDictationKeySection.h"

#include "ProviderKeyField.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmora {

CloudDictationKeySection::CloudDictationKeySection(CloudProvider provider,
                                                   SettingsBinding<bool> consent,
                                                   ContinuousClock& clock, QWidget* parent)
    : SSection(clock, toRawValue(provider) + QStringLiteral(" Transcription"), std::nullopt, parent)
    , provider_(provider) {
    // The raw value is more than a label: it also goes into the object name, so changing it
    // renames the widget for whatever finds it by name.
    const QString name = toRawValue(provider);
    setObjectName(QStringLiteral("cloudDictationSection_") + name);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::xSmall);

    auto* head = new QHBoxLayout;
    head->addWidget(new VLLabel(QStringLiteral("API Key"), VLFont::font(VLTypeSize::headline),
                                VLColor::textPrimary()));
    head->addStretch(1);
    ready_ = new VLSymbolLabel(VLFont::font(VLTypeSize::caption));
    ready_->setObjectName(QStringLiteral("readyLabel"));
    ready_->setContent(QStringLiteral("checkmark.circle.fill"), QStringLiteral("Ready"),
                       VLColor::success());
    // Hidden explicitly, since Qt would otherwise show the label together with its parent before
    // any key is there.
    ready_->hide();
    head->addWidget(ready_);
    column->addLayout(head);

    keyField_ = new ProviderKeyField(QStringLiteral("Enter ") + name +
                                         QStringLiteral(" transcription API key"),
                                     name + QStringLiteral(" transcription API key"), clock);
    column->addWidget(keyField_);

    auto* model = new VLLabel(QStringLiteral("Default model: ") + defaultModel(provider),
                              VLFont::font(VLTypeSize::caption), VLColor::textTertiary());
    model->setObjectName(QStringLiteral("defaultModelLabel"));
    column->addWidget(model);

    consent_ = new SToggle(QStringLiteral("Allow ") + name + QStringLiteral(" cloud transcription"),
                           CloudProviderConsent::disclosureText(
                               name, CloudProviderConsent::ContentType::transcriptionAudio,
                               {QStringLiteral("recording audio")}),
                           std::move(consent));
    consent_->setObjectName(QStringLiteral("transcriptionConsentToggle"));
    consent_->setToolTip(QStringLiteral("Required before ") + AppBranding::displayName +
                         QStringLiteral(" sends recording audio to ") + name +
                         QStringLiteral(" for transcription"));
    column->addWidget(consent_);

    auto* row = new SRow(column, nullptr, clock);
    row->setObjectName(QStringLiteral("cloudKeyRow"));
    addWidget(row);

    // Typed changes arrive here. The text isn't trimmed, so a single space passed on by the field
    // counts as a key.
    connect(keyField_, &ProviderKeyField::edited, this,
            [this](const QString& text) { ready_->setVisible(!text.isEmpty()); });
}

void CloudDictationKeySection::setKeyText(const QString& text) {
    keyField_->setText(text);
    // Setting the text isn't reported as an edit, so the handler connected in the constructor
    // doesn't run and the mark is updated here. An empty text takes it away.
    ready_->setVisible(!text.isEmpty());
}

bool CloudDictationKeySection::showsReady() const {
    // Asks isHidden, not isVisible, which would be false with a key entered whenever a parent
    // widget isn't shown.
    return !ready_->isHidden();
}

} // namespace velmora
