/*
 * Assembles one provider's key row and consent toggle and keeps no test state of its own. The
 * constructor builds the key row first, and that step creates the field, the indicator, the test
 * button and the spinner, which setTesting later uses without a null check. A press on the test
 * button or a retry from the indicator leaves as testRequested; the owner runs the test and
 * answers through setTesting and the indicator.
 */
#include "AIProviderKeySection.h"

#include "ProviderKeyField.h"
#include "ProviderTestIndicator.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/RecordingPill/RecordingPillSpinner.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {
namespace {

constexpr int spinnerSide = 16;

} // namespace

// These names go into the disclosure text under the consent toggle, so the list has to match what
// an enhancement request can carry.
QStringList AIProviderKeySection::consentCategories() {
    return {QStringLiteral("transcript text"), QStringLiteral("selected text"),
            QStringLiteral("active app details"), QStringLiteral("focused text nearby"),
            QStringLiteral("clipboard context")};
}

AIProviderKeySection::AIProviderKeySection(AIProvider provider, SettingsBinding<bool> consent,
                                           ContinuousClock& clock, QWidget* parent)
    : SSection(clock, toRawValue(provider), std::nullopt, parent), provider_(provider) {
    setObjectName(QStringLiteral("aiProviderSection_") + toRawValue(provider));
    addWidget(buildKeyRow(clock));

    const QString name = toRawValue(provider);
    // The toggle takes over the binding, so a consent changed elsewhere shows here once the owner
    // calls refresh on consentToggle().
    consent_ =
        new SToggle(QStringLiteral("Allow ") + name + QStringLiteral(" cloud AI requests"),
                    CloudProviderConsent::disclosureText(
                        name, CloudProviderConsent::ContentType::aiText, consentCategories()),
                    std::move(consent));
    consent_->setObjectName(QStringLiteral("aiConsentToggle"));
    consent_->setToolTip(QStringLiteral("Required before ") + AppBranding::displayName +
                         QStringLiteral(" sends text or enabled context to ") + name +
                         QStringLiteral(" for AI enhancement"));
    addWidget(new SRow(consent_, nullptr, clock));
}

QWidget* AIProviderKeySection::buildKeyRow(ContinuousClock& clock) {
    const QString name = toRawValue(provider_);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::xSmall);

    auto* head = new QHBoxLayout;
    head->addWidget(new VLLabel(QStringLiteral("API Key"), VLFont::font(VLTypeSize::headline),
                                VLColor::textPrimary()),
                    0, Qt::AlignTop);
    head->addStretch(1);
    indicator_ = new ProviderTestIndicator(name, clock);
    head->addWidget(indicator_, 0, Qt::AlignTop);
    column->addLayout(head);

    keyField_ = new ProviderKeyField(QStringLiteral("Enter ") + name + QStringLiteral(" API key"),
                                     name + QStringLiteral(" API key"), clock);
    // The button goes into the key field's own line, beside the input, while the result indicator
    // stays in the heading above.
    keyField_->line().addWidget(buildTestButton(clock));
    column->addWidget(keyField_);

    // Retry and the test button raise the same signal, so the owner handles both alike and cannot
    // tell them apart.
    connect(indicator_, &ProviderTestIndicator::retryRequested, this,
            &AIProviderKeySection::testRequested);
    auto* row = new SRow(column, nullptr, clock);
    row->setObjectName(QStringLiteral("aiKeyRow"));
    return row;
}

QWidget* AIProviderKeySection::buildTestButton(ContinuousClock& clock) {
    const QString name = toRawValue(provider_);
    testButton_ = new QPushButton(QStringLiteral("Test"));
    testButton_->setObjectName(QStringLiteral("testConnectionButton"));
    // Inside a QDialog a push button is auto-default, and Enter pressed in the key field could
    // then start a test.
    testButton_->setAutoDefault(false);
    testButton_->setFont(VLFont::font(VLTypeSize::caption));
    testButton_->setIcon(SymbolIcon::icon(QStringLiteral("bolt.circle"), VLColor::textPrimary(),
                                          VLTypeSize::caption));
    testButton_->setProperty("symbolName", QStringLiteral("bolt.circle"));
    testButton_->setToolTip(QStringLiteral("Test ") + name +
                            QStringLiteral(" with a fixed provider-network prompt. No transcript, "
                                           "audio, selected text, or clipboard content is sent."));
    testButton_->setAccessibleName(QStringLiteral("Test ") + name + QStringLiteral(" connection"));
    VLStyleSheet::applyBorderedButton(*testButton_, VLStyleSheet::ControlSize::small);
    VLPointerStyle::apply(*testButton_);
    // Keeps its width when the spinner takes the label's place.
    testButton_->setMinimumWidth(testButton_->sizeHint().width());

    // The layout only places the spinner in the middle of the button. The label is drawn by the
    // button itself, so setTesting has to blank it while the spinner shows.
    auto* spinnerLayout = new QHBoxLayout(testButton_);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    spinner_ = new RecordingPillSpinner(1.0, VLColor::primary(), clock, testButton_);
    spinner_->setObjectName(QStringLiteral("testSpinner"));
    spinner_->setFixedSize(spinnerSide, spinnerSide);
    spinner_->hide();
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);

    connect(testButton_, &QPushButton::clicked, this, &AIProviderKeySection::testRequested);
    return testButton_;
}

// While provider A is tested, A's section gets (true, true) and shows a disabled button with the
// spinner. B's section gets (false, true): disabled as well, but still labelled "Test". After the
// test both get (false, false).
void AIProviderKeySection::setTesting(bool thisProvider, bool anyProvider) {
    testButton_->setEnabled(!anyProvider);
    indicator_->setRetryEnabled(!anyProvider);
    spinner_->setVisible(thisProvider);
    testButton_->setText(thisProvider ? QString() : QStringLiteral("Test"));
    // The icon goes together with the text, since it would otherwise be drawn under the spinner.
    // It is made anew afterwards because the button keeps no copy of it.
    testButton_->setIcon(thisProvider
                             ? QIcon()
                             : SymbolIcon::icon(QStringLiteral("bolt.circle"),
                                                VLColor::textPrimary(), VLTypeSize::caption));
}

// Asks for the spinner's own hidden flag. isVisible() would also be false whenever the section or
// its window is not on screen, even during a test.
bool AIProviderKeySection::showsSpinner() const {
    return !spinner_->isHidden();
}

} // namespace velmora
