/*
 * Fills the section once, in the constructor: a switch row, a row of automation examples and a row
 * of tips, with a divider between neighbours. The switch works through the binding handed in,
 * while the other two rows are fixed text from helpers that return widgets without a parent for a
 * row to take. The channel is read just at construction, so a different channel needs a new
 * section.
 */
#include "ShortcutsTipsSection.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "VelmoraCore/AppProfile/AppDistributionCapability.h"

#include <QVBoxLayout>

namespace velmora {
namespace {

constexpr int lineSpacing = 4;

// The label starts without a parent; the layout it is added to gives it one. It wraps because
// these captions are whole sentences.
VLLabel* wrappedCaption(const QString& text, const char* objectName) {
    auto* label = new VLLabel(text, VLFont::font(VLTypeSize::caption), VLColor::textTertiary());
    label->setObjectName(QString::fromLatin1(objectName));
    label->setWordWrap(true);
    return label;
}

} // namespace

ShortcutsTipsSection::ShortcutsTipsSection(SettingsBinding<bool> externalURLRecordingEnabled,
                                           AppDistributionChannel channel, QWidget* parent,
                                           ContinuousClock& clock)
    : QWidget(parent) {
    setObjectName(QStringLiteral("shortcutsTipsSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    section_ = new SSection(
        clock, QStringLiteral("Tips"),
        QStringLiteral("Keyboard shortcuts and gestures for everyday workflow."), this);
    column->addWidget(section_);

    // The binding is a by-value parameter with no later use here, so it is moved into the switch.
    urlToggle_ = new SToggle(QStringLiteral("Allow URL links to start recording"),
                             urlRecordingDescription, std::move(externalURLRecordingEnabled));
    urlToggle_->setObjectName(QStringLiteral("urlRecordingToggle"));
    urlToggle_->descriptionLabel().setWordWrap(true);
    section_->addWidget(new SRow(urlToggle_, nullptr, clock));
    section_->addWidget(new SDivider);
    section_->addWidget(new SRow(buildExamples(), nullptr, clock));
    section_->addWidget(new SDivider);
    section_->addWidget(new SRow(buildTips(channel), nullptr, clock));
}

QWidget* ShortcutsTipsSection::buildExamples() {
    auto* examples = new QWidget;
    auto* lines = new QVBoxLayout(examples);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(lineSpacing);
    auto* heading =
        new VLLabel(automationHeading, VLFont::font(VLTypeSize::headline), VLColor::textPrimary());
    heading->setObjectName(QStringLiteral("automationHeading"));
    lines->addWidget(heading);
    lines->addWidget(wrappedCaption(launcherExample, "automationExample"));
    lines->addWidget(wrappedCaption(automationActions, "automationActions"));
    return examples;
}

// Gives three tips on every channel and up to two more, so a channel with URL automation but no
// agent mode shows four, the link tip last.
QWidget* ShortcutsTipsSection::buildTips(AppDistributionChannel channel) {
    struct Tip {
        const char* symbol;
        QString text;
    };
    QList<Tip> tips{
        {"escape", QStringLiteral("Press Escape to cancel recording")},
        {"arrow.2.squarepath", QStringLiteral("Click mode icon in pill to cycle modes")},
        {"doc.badge.plus", QStringLiteral("Drop audio/video files in menu to transcribe")},
    };
    if (supports(channel, AppDistributionCapability::agentMode)) {
        tips.append({"sparkles", QStringLiteral("Say \"hey whisper\" + command in Agent mode")});
    }
    if (supports(channel, AppDistributionCapability::urlAutomation)) {
        tips.append({"link", urlSchemeTip});
    }
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("tipsList"));
    auto* lines = new QVBoxLayout(list);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(lineSpacing);
    // The const view keeps the loop from calling the list's detaching begin().
    for (const Tip& tip : std::as_const(tips)) {
        auto* label = new VLSymbolLabel(VLFont::font(VLTypeSize::caption));
        label->setContent(QString::fromLatin1(tip.symbol), tip.text, VLColor::textSecondary());
        // Appended in display order. Nothing clears the list first, so a second call would leave
        // the earlier labels in it as well.
        tips_.append(label);
        lines->addWidget(label);
    }
    return list;
}

} // namespace velmora
