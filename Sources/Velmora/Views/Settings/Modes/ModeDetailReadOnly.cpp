/*
 * Builds a settings page that shows a mode without letting it be changed. The constructor
 * assembles the page once, top to bottom, and reads the mode's values into labels as it goes, so
 * nothing here refreshes the page if the mode changes later. Each section comes from its own build
 * method, which fills an SSection with rows; short label and value pairs go through modeInfoRow
 * and addRows, while longer text, examples and the agent explanation are laid out by hand. The
 * sections after the behavior summary depend on what the mode has switched on. The clock passed in
 * is handed on to every section and row.
 */
#include "ModeDetailReadOnly.h"

#include "ExamplePreviewCard.h"
#include "ModeEditorComponents.h"
#include "ModeIconTile.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Presentation/AIContextPrivacyDisclosure.h"
#include "VelmoraCore/Enhancement/Translation/TranslationLanguageCatalog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmora {
namespace {

QString yesNo(bool value) {
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

// Selection is allowed by mouse and by keyboard, so long text can be copied although it cannot be
// edited. Wrapping keeps a long prompt from being laid out as one very wide line.
VLLabel* selectableText(const QString& text, const QString& objectName) {
    auto* label = new VLLabel(text, VLFont::font(VLTypeSize::body), VLColor::textSecondary());
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// The column is returned without a parent, so the caller must add it to a layout or hand it to a
// row, which then takes it over. Margins are zeroed because Qt would otherwise apply the style's
// default margins once the layout is installed on a widget.
QVBoxLayout* stack(int spacing) {
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

} // namespace

// The build methods read mode_ and clock_, so both have to be set in the initializer list before
// the body runs. The order of the addWidget calls is the order on screen. A mode with AI
// processing off that is not the agent mode shows just the header, the behavior section and the
// footnote.
ModeDetailReadOnly::ModeDetailReadOnly(const TranscriptionMode& mode, QWidget* parent,
                                       ContinuousClock& clock)
    : QWidget(parent), mode_(mode), clock_(clock) {
    setObjectName(QStringLiteral("modeDetailReadOnly"));
    QVBoxLayout& column = buildModeDetailColumn(*this);
    column.addWidget(buildHeader());
    column.addWidget(buildBehavior());
    if (mode_.aiEnabled) {
        // The prompt section appears even for an empty prompt, unlike the hints and examples
        // below, which are left out when they hold nothing.
        column.addWidget(buildTextSection(QStringLiteral("AI Prompt"), mode_.aiPrompt,
                                          QStringLiteral("modeDetailPrompt")));
        // The hints are optional: the first test guards the dereference, the second avoids a
        // titled section with no text in it.
        if (mode_.promptHints && !mode_.promptHints->isEmpty()) {
            column.addWidget(buildTextSection(QStringLiteral("Prompt Hints"), *mode_.promptHints,
                                              QStringLiteral("modeDetailPromptHints")));
        }
        if (!mode_.examples.isEmpty()) {
            column.addWidget(buildExamples());
        }
        // Added even when the mode uses no context at all, since the section then says so in its
        // footer.
        column.addWidget(buildContext());
    }
    // Matched by id and not by name, and placed outside the AI block, so the agent explanation
    // does not depend on aiEnabled.
    if (mode_.id == BuiltInModes::agent().id) {
        column.addWidget(buildAgentSection());
    }
    auto* footnote = new VLLabel(QStringLiteral("Built-in modes cannot be edited or deleted."),
                                 VLFont::font(VLTypeSize::caption), VLColor::textTertiary());
    footnote->setObjectName(QStringLiteral("modeDetailFootnote"));
    footnote->setContentsMargins(VLSpacing::xxSmall, 0, 0, 0);
    column.addWidget(footnote);
    // The stretch has to come last: it takes up the spare height, which would otherwise be spread
    // among the sections.
    column.addStretch(1);
}

QWidget* ModeDetailReadOnly::buildHeader() {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("modeDetailHeader"));
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(VLSpacing::large);
    line->addWidget(new ModeIconTile(mode_.icon, VLColor::primary(), header));
    QVBoxLayout* titles = stack(VLSpacing::xSmall);
    auto* name = new VLLabel(mode_.name, VLFont::font(VLTypeSize::title, QFont::DemiBold),
                             VLColor::textPrimary(), header);
    name->setObjectName(QStringLiteral("modeDetailName"));
    name->setElided(true);
    titles->addWidget(name);
    titles->addWidget(new VLLabel(QStringLiteral("Built-in mode"),
                                  VLFont::font(VLTypeSize::caption), VLColor::textTertiary(),
                                  header));
    // The stretch factor gives the titles all the width the icon leaves, which is the room the
    // elided name has to fit in.
    line->addLayout(titles, 1);
    return header;
}

SSection* ModeDetailReadOnly::buildBehavior() {
    auto* section = new SSection(clock_, QStringLiteral("Behavior"));
    QList<QWidget*> rows{
        modeInfoRow(QStringLiteral("AI Processing"),
                    mode_.aiEnabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled")),
        modeInfoRow(QStringLiteral("Auto-Paste"), yesNo(mode_.autoPaste)),
        modeInfoRow(QStringLiteral("Language"), modeEditorLanguageDisplayName(mode_.language)),
    };
    // Without an output language the row is dropped rather than shown blank, so the section has
    // three rows or four.
    if (mode_.outputLanguage) {
        rows.append(modeInfoRow(QStringLiteral("Output Language"),
                                TranslationLanguageCatalog::displayName(*mode_.outputLanguage)));
    }
    addRows(*section, rows);
    return section;
}

// Shared by the prompt and the hints; the object name is what tells the two labels apart in a
// lookup.
SSection* ModeDetailReadOnly::buildTextSection(const QString& title, const QString& text,
                                               const QString& objectName) {
    auto* section = new SSection(clock_, title);
    section->addWidget(new SRow(selectableText(text, objectName), nullptr, clock_));
    return section;
}

SSection* ModeDetailReadOnly::buildExamples() {
    auto* section = new SSection(clock_, QStringLiteral("Examples"));
    for (qsizetype index = 0; index < mode_.examples.size(); ++index) {
        if (index > 0) {
            section->addWidget(new SDivider);
        }
        QVBoxLayout* column = stack(VLSpacing::small);
        // Captions count from 1 while the list counts from 0, so the entry at index 0 reads
        // "Example 1". All captions share one object name, so finding them all takes findChildren
        // and not findChild.
        auto* caption = new VLLabel(QStringLiteral("Example %1").arg(index + 1),
                                    VLFont::font(VLTypeSize::caption), VLColor::textTertiary());
        caption->setObjectName(QStringLiteral("modeDetailExampleCaption"));
        column->addWidget(caption);
        column->addWidget(new ExamplePreviewCard(mode_.examples.at(index)));
        section->addWidget(new SRow(column, nullptr, clock_));
    }
    return section;
}

SSection* ModeDetailReadOnly::buildContext() {
    // The footer is derived from the same three flags as the rows below. When modeFooter returns
    // no text, the fallback sentence takes its place, so the section always passes a footer.
    const std::optional<QString> footer = AIContextPrivacyDisclosure::modeFooter(
        mode_.useSelectedTextContext, mode_.useApplicationContext, mode_.useClipboardContext);
    auto* section = new SSection(clock_, QStringLiteral("Context"),
                                 footer.value_or(QStringLiteral(
                                     "This mode does not send extra context signals to the AI.")));
    addRows(*section,
            {modeInfoRow(QStringLiteral("Selected Text"), yesNo(mode_.useSelectedTextContext)),
             modeInfoRow(QStringLiteral("Application"), yesNo(mode_.useApplicationContext)),
             modeInfoRow(QStringLiteral("Clipboard"), yesNo(mode_.useClipboardContext))});
    return section;
}

// The text is fixed apart from the application name, and the sample commands are plain labels:
// nothing is connected to them, so clicking one runs nothing.
SSection* ModeDetailReadOnly::buildAgentSection() {
    auto* section = new SSection(clock_, QStringLiteral("How Agent Mode Works"));
    QVBoxLayout* column = stack(VLSpacing::small);
    auto* intro = new VLLabel(QStringLiteral("Agent mode turns your voice into system commands. "
                                             "Speak naturally and %1 will parse and execute "
                                             "actions like:")
                                  .arg(AppBranding::displayName),
                              VLFont::font(VLTypeSize::caption), VLColor::textSecondary());
    intro->setObjectName(QStringLiteral("agentModeIntro"));
    intro->setWordWrap(true);
    column->addWidget(intro);
    QVBoxLayout* examples = stack(VLSpacing::xSmall);
    examples->addLayout(
        agentModeExample(QStringLiteral("Open Firefox"), QStringLiteral("Launch apps")));
    examples->addLayout(agentModeExample(QStringLiteral("Search for SwiftUI tutorials"),
                                         QStringLiteral("Web search")));
    examples->addLayout(
        agentModeExample(QStringLiteral("Go to github.com"), QStringLiteral("Open links")));
    examples->addLayout(
        agentModeExample(QStringLiteral("Execute ls"), QStringLiteral("Run Terminal commands")));
    column->addLayout(examples);
    auto* warning = new VLLabel(
        QStringLiteral("Every external action asks for confirmation before running. Shell "
                       "commands and scripts show a stronger safety warning."),
        VLFont::font(VLTypeSize::caption), VLColor::textTertiary());
    warning->setWordWrap(true);
    column->addWidget(warning);
    section->addWidget(new SRow(column, nullptr, clock_));
    return section;
}

// The stretch between the labels pushes the name and the value to opposite ends of the row. Every
// row uses the same object names, so a particular row has to be told apart by its label text.
QWidget* ModeDetailReadOnly::modeInfoRow(const QString& label, const QString& value) {
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    auto* name = new VLLabel(label, VLFont::font(VLTypeSize::headline), VLColor::textPrimary());
    name->setObjectName(QStringLiteral("modeInfoLabel"));
    line->addWidget(name);
    line->addStretch(1);
    auto* shown = new VLLabel(value, VLFont::font(VLTypeSize::headline), VLColor::textSecondary());
    shown->setObjectName(QStringLiteral("modeInfoValue"));
    line->addWidget(shown);
    auto* row = new SRow(line, nullptr, clock_);
    row->setObjectName(QStringLiteral("modeInfoRow"));
    return row;
}

// Gives a line such as "Open Firefox" — Launch apps, with the quotes part of the label. The layout
// has no parent until the caller adds it to its own column.
QLayout* ModeDetailReadOnly::agentModeExample(const QString& command, const QString& description) {
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(VLSpacing::small);
    auto* spoken =
        new VLLabel(QLatin1Char('"') + command + QLatin1Char('"'),
                    VLFont::font(VLTypeSize::caption, QFont::Medium, VLFont::Design::monospaced),
                    VLColor::primary());
    spoken->setObjectName(QStringLiteral("agentModeCommand"));
    line->addWidget(spoken);
    auto* what = new VLLabel(QStringLiteral("\u2014 %1").arg(description),
                             VLFont::font(VLTypeSize::caption), VLColor::textTertiary());
    what->setObjectName(QStringLiteral("agentModeDescription"));
    line->addWidget(what);
    line->addStretch(1);
    return line;
}

// A divider goes in front of every row but the first, so none is left at either end: three rows
// give two dividers, five widgets in all. An empty list adds nothing.
void ModeDetailReadOnly::addRows(SSection& section, const QList<QWidget*>& rows) {
    for (qsizetype index = 0; index < rows.size(); ++index) {
        if (index > 0) {
            section.addWidget(new SDivider);
        }
        section.addWidget(rows.at(index));
    }
}

} // namespace velmora
