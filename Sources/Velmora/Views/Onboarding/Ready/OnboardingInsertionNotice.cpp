/*
 * Builds a tinted warning card: a symbol beside three stacked texts, with a button underneath. The
 * texts are set once at construction and do not follow later permission changes, so showing or
 * hiding the card is left to its owner. A click on the button goes to the permissions manager,
 * which is held weakly because the card does not own it.
 */
#include "OnboardingInsertionNotice.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Settings/Speech/SpeechSettingsControls.h"
#include "VelmoraCore/Permissions/PermissionExperienceCopy.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {
namespace {

// Creates one wrapping text line of the notice. The object name is read as Latin-1, so names
// passed here should stay plain ASCII. The parent owns the label.
VLLabel* line(const QString& text, const QFont& font, const QColor& color, const char* name,
              QWidget* parent) {
    auto* label = new VLLabel(text, font, color, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

} // namespace

OnboardingInsertionNotice::OnboardingInsertionNotice(PermissionsManager& permissions,
                                                     QWidget* parent)
    : OnboardingCard(VLColor::withOpacity(VLColor::warning(), fillOpacity), parent) {
    setObjectName(QStringLiteral("onboardingInsertionNotice"));
    auto* column = makeContentLayout<QVBoxLayout>(VLSpacing::small);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::small);
    // Top alignment keeps the symbol beside the title; centred, it would slide down as the texts
    // wrap onto more lines.
    row->addWidget(SpeechSettingsControls::symbolLabel(
                       QStringLiteral("exclamationmark.triangle.fill"), VLColor::warning(),
                       VLTypeSize::callout, "onboardingInsertionNoticeSymbol", this),
                   0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(VLSpacing::xxSmall);
    texts->addWidget(line(QStringLiteral("Insertion is off — text will only be copied to the "
                                         "clipboard"),
                          VLFont::font(VLTypeSize::callout, QFont::Medium), VLColor::textPrimary(),
                          "onboardingInsertionNoticeTitle", this));
    texts->addWidget(line(PermissionExperienceCopy::accessibilityRowSubtitle(),
                          VLFont::font(VLTypeSize::body), VLColor::textSecondary(),
                          "onboardingInsertionNoticeBody", this));
    texts->addWidget(line(PermissionExperienceCopy::accessibilityDeniedHint(),
                          VLFont::font(VLTypeSize::caption), VLColor::warning(),
                          "onboardingInsertionNoticeHint", this));
    // The stretch factor gives the texts the width left over by the symbol, which leaves the long
    // sentences room before they wrap.
    row->addLayout(texts, 1);
    column->addLayout(row);

    openSettings_ = new QPushButton(QStringLiteral("Open Paste Access Settings"), this);
    openSettings_->setObjectName(QStringLiteral("onboardingOpenAccessibilityButton"));
    // The fixed policy keeps the button at its size hint, so the column cannot stretch it across
    // the card.
    openSettings_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    VLStyleSheet::applyProminentButton(*openSettings_, VLStyleSheet::ControlSize::small);
    VLPointerStyle::apply(*openSettings_);
    // A QPointer turns null when the manager is destroyed. The click handler tests it, so a card
    // that outlives the manager has a button that does nothing instead of using a dangling
    // reference.
    const QPointer<PermissionsManager> manager(&permissions);
    connect(openSettings_, &QPushButton::clicked, this, [manager] {
        if (manager) {
            // The access request goes out before the settings page is opened, and a single click
            // does both.
            manager->requestAccessibility();
            manager->openAccessibilitySettings();
        }
    });
    column->addWidget(openSettings_, 0, Qt::AlignLeft);
}

} // namespace velmora
