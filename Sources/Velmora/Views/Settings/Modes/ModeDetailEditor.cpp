/*
 * Edits one transcription mode through a column of sections and keeps the current state in a
 * draft. Every change goes through edit, which applies it to a copy and, only if the copy differs,
 * adopts it, schedules a save and lets followDraft adjust the dependent widgets. Example cards
 * address their texts by position, so the lists of groups and cards must match the draft's
 * examples in order and length. The sections have to be built before the animated visibilities
 * that wrap parts of them.
 */
#include "ModeDetailEditor.h"

#include "ModeEditorComponents.h"
#include "ModeIconTile.h"
#include "Velmora/Design/Motion/VLAnimatedVisibility.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLTransition.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "Velmora/Views/Settings/SettingsMenuRow.h"
#include "Velmora/Views/Settings/SettingsSmallButton.h"
#include "VelmoraCore/Engines/Selection/WhisperLanguageCatalog.h"
#include "VelmoraCore/Enhancement/Presentation/AIContextPrivacyDisclosure.h"
#include "VelmoraCore/Enhancement/Translation/TranslationLanguageCatalog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace velmora {
namespace {

constexpr int promptMinimumHeight = 120;
constexpr int promptMaximumHeight = 240;
constexpr int hintsMinimumHeight = 60;
constexpr int hintsMaximumHeight = 120;
constexpr int pickerWidth = 180;

// Shown in the tile while the mode has no icon name; the draft itself keeps the empty name.
const QString emptyIconSymbol = QStringLiteral("questionmark.square.dashed");

QString contextFooter(const TranscriptionMode& mode) {
    // The disclosure depends on the three context switches and may have nothing to say, in which
    // case the general sentence is used.
    return AIContextPrivacyDisclosure::modeFooter(
               mode.useSelectedTextContext, mode.useApplicationContext, mode.useClipboardContext)
        .value_or(QStringLiteral("Extra signals the AI uses to better understand your intent."));
}

// A single-line field without a frame of its own, in `color`.
QLineEdit* plainField(const QString& text, const QString& placeholder, const QFont& font,
                      const QColor& color) {
    auto* field = new QLineEdit(text);
    field->setPlaceholderText(placeholder);
    field->setFont(font);
    field->setFrame(false);
    // HexArgb keeps the colour's alpha, which the default name format would drop: opaque black
    // becomes #ff000000.
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; "
                                        "padding: 0px; color: %1; }")
                             .arg(color.name(QColor::HexArgb)));
    return field;
}

VLLabel* smallText(const QString& text, const QColor& color) {
    auto* label = new VLLabel(text, VLFont::font(VLTypeSize::caption), color);
    label->setWordWrap(true);
    return label;
}

} // namespace

ModeDetailEditor::ModeDetailEditor(const TranscriptionMode& mode, ModeSaveScheduler& saveScheduler,
                                   bool offersAutoPaste, QWidget* parent, ContinuousClock& clock)
    : QWidget(parent)
    , draft_(mode)
    , saveScheduler_(saveScheduler)
    , saveLine_(saveScheduler.openLine())
    , offersAutoPaste_(offersAutoPaste)
    , clock_(clock) {
    setObjectName(QStringLiteral("modeDetailEditor"));
    QVBoxLayout& column = buildModeDetailColumn(*this);
    column.addWidget(buildBasics());
    column.addWidget(buildBehavior());
    column.addWidget(buildProcessing());
    column.addWidget(buildExamples());
    column.addWidget(buildContext());
    column.addStretch(1);

    // The visibilities take references to widgets that the builders above have set. Until all
    // three exist no edit may happen, because followDraft uses them; the builders therefore fill
    // in each text and picker before connecting it.
    processingEditorsVisibility_ = new VLAnimatedVisibility(
        *processingEditors_, VLTransition::opacity(), draft_.aiEnabled, clock_);
    examplesVisibility_ = new VLAnimatedVisibility(*examplesSection_, VLTransition::opacity(),
                                                   draft_.aiEnabled, clock_);
    contextVisibility_ = new VLAnimatedVisibility(*contextSection_, VLTransition::opacity(),
                                                  draft_.aiEnabled, clock_);
}

QString ModeDetailEditor::exampleText(qsizetype position, ModeExampleField field) const {
    // A card can hold a position that has just gone. When the first of two examples is removed,
    // the second card still stands for position 1 of a single example until removeExample
    // renumbers it, and a read in between gives empty text.
    if (position < 0 || position >= draft_.examples.size()) {
        return {};
    }
    const ModeExample& example = draft_.examples.at(position);
    return field == ModeExampleField::input ? example.input : example.output;
}

void ModeDetailEditor::setExampleText(qsizetype position, ModeExampleField field,
                                      const QString& text) {
    // Checked before edit because indexing the list below requires a valid position.
    if (position < 0 || position >= draft_.examples.size()) {
        return;
    }
    edit([&](TranscriptionMode& mode) {
        ModeExample& example = mode.examples[position];
        (field == ModeExampleField::input ? example.input : example.output) = text;
    });
}

QLineEdit& ModeDetailEditor::field(Field field) const {
    return field == Field::name ? *nameField_ : *iconField_;
}

// Building

SSection* ModeDetailEditor::buildBasics() {
    auto* section = new SSection(
        clock_, QStringLiteral("Basics"),
        QStringLiteral("Name and icon identify this mode in the sidebar and recording pill."));
    section->setObjectName(QStringLiteral("modeEditorBasics"));
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(VLSpacing::medium);
    // Shows the starting icon; later changes of the name reach the tile through followDraft.
    iconTile_ =
        new ModeIconTile(draft_.icon.isEmpty() ? emptyIconSymbol : draft_.icon, VLColor::accent());
    line->addWidget(iconTile_);

    auto* fields = new QVBoxLayout;
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(VLSpacing::xSmall);
    nameField_ =
        plainField(draft_.name, QStringLiteral("Mode name"),
                   VLFont::font(VLTypeSize::callout, QFont::Medium), VLColor::textPrimary());
    nameField_->setObjectName(QStringLiteral("modeNameField"));
    fields->addWidget(nameField_);
    iconField_ = plainField(draft_.icon, QStringLiteral("Icon name"),
                            VLFont::font(VLTypeSize::caption), VLColor::textSecondary());
    iconField_->setObjectName(QStringLiteral("modeIconField"));
    fields->addWidget(iconField_);
    line->addLayout(fields, 1);
    section->addWidget(new SRow(line, nullptr, clock_));

    // Unlike textChanged, textEdited is sent only for the user's own edits, so setting the text
    // from code would not write to the draft.
    connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        edit([&](TranscriptionMode& mode) { mode.name = text; });
    });
    // Return only moves on to the icon field. Nothing has to be committed, as each keystroke has
    // already gone through edit.
    connect(nameField_, &QLineEdit::returnPressed, this,
            [this] { iconField_->setFocus(Qt::OtherFocusReason); });
    connect(iconField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        edit([&](TranscriptionMode& mode) { mode.icon = text; });
    });
    return section;
}

SSection* ModeDetailEditor::buildBehavior() {
    auto* section = new SSection(
        clock_, QStringLiteral("Behavior"),
        offersAutoPaste_ ? QStringLiteral("Controls direct insertion and language detection for "
                                          "this mode.")
                         : QStringLiteral("Controls language detection for this mode."));
    section->setObjectName(QStringLiteral("modeEditorBehavior"));
    section->addWidget(new SRow(
        toggle(QStringLiteral("Insert transcription automatically"),
               QStringLiteral("Insert directly into the focused app (requires paste access)"),
               &TranscriptionMode::autoPaste),
        nullptr, clock_));
    section->addWidget(new SDivider);

    // Each pair holds the code that is stored and the name that is shown, in the order
    // languagePicker expects.
    QList<std::pair<QString, QString>> languages;
    for (const WhisperLanguageCatalog::Language& language : WhisperLanguageCatalog::languages()) {
        languages.append({language.code, language.name});
    }
    QComboBox* language = languagePicker(languages, draft_.language, [this](const QString& code) {
        edit([&](TranscriptionMode& mode) { mode.language = code; });
    });
    language->setObjectName(QStringLiteral("modeLanguagePicker"));
    section->addWidget(
        new SRow(new SettingsMenuRow(QStringLiteral("Language"), language), nullptr, clock_));
    section->addWidget(new SDivider);

    // The empty code stands for having no output language. A draft without one is looked up as an
    // empty string and so selects this first entry.
    QList<std::pair<QString, QString>> outputs{{QString(), QStringLiteral("Same as input")}};
    for (const TranslationLanguageCatalog::Language& language :
         TranslationLanguageCatalog::supportedLanguages()) {
        outputs.append({language.code, language.name});
    }
    QComboBox* output = languagePicker(
        outputs, draft_.outputLanguage.value_or(QString()), [this](const QString& code) {
            edit([&](TranscriptionMode& mode) {
                // Turns the empty code back into no value, so that choosing "Same as input" does
                // not store an empty language.
                mode.outputLanguage = code.isEmpty() ? std::nullopt : std::optional(code);
            });
        });
    output->setObjectName(QStringLiteral("modeOutputLanguagePicker"));
    section->addWidget(
        new SRow(new SettingsMenuRow(QStringLiteral("Output Language"), output), nullptr, clock_));
    return section;
}

SSection* ModeDetailEditor::buildProcessing() {
    auto* section = new SSection(clock_, QStringLiteral("AI Processing"),
                                 QStringLiteral("When enabled, transcriptions pass through your "
                                                "configured AI provider before output."));
    section->setObjectName(QStringLiteral("modeEditorProcessing"));
    section->addWidget(new SRow(
        toggle(QStringLiteral("Enable AI processing"),
               QStringLiteral("Transform transcriptions using your configured AI provider"),
               &TranscriptionMode::aiEnabled),
        nullptr, clock_));

    // The divider and both editors share one container so that they appear and disappear together.
    // The switch above stays outside it, or there would be no way to turn processing on again.
    processingEditors_ = new QWidget;
    processingEditors_->setObjectName(QStringLiteral("modeProcessingEditors"));
    auto* editors = new QVBoxLayout(processingEditors_);
    editors->setContentsMargins(0, 0, 0, 0);
    editors->setSpacing(0);
    editors->addWidget(new SDivider);
    editors->addWidget(
        buildTextEditor(QStringLiteral("AI Prompt"), draft_.aiPrompt,
                        QStringLiteral("Instructs how transcribed speech should be transformed."),
                        QStringLiteral("modePromptEditor"), promptMinimumHeight,
                        promptMaximumHeight, [this](const QString& text) {
                            // The prompt is stored as typed, also when it is empty, whereas blank
                            // hints are stored as no value.
                            edit([&](TranscriptionMode& mode) { mode.aiPrompt = text; });
                        }));
    editors->addWidget(new SDivider);
    editors->addWidget(buildTextEditor(
        QStringLiteral("Prompt Hints"), draft_.promptHints.value_or(QString()),
        QStringLiteral("Short reminders for names, tone, or formatting quirks."),
        QStringLiteral("modePromptHintsEditor"), hintsMinimumHeight, hintsMaximumHeight,
        [this](const QString& text) {
            // Trimming serves only the test for blank text. Three spaces store no value, while "
            // keep it short " is stored with its spaces.
            edit([&](TranscriptionMode& mode) {
                mode.promptHints =
                    text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text);
            });
        }));
    section->addWidget(processingEditors_);
    return section;
}

SSection* ModeDetailEditor::buildExamples() {
    examplesSection_ = new SSection(
        clock_, QStringLiteral("Examples"),
        QStringLiteral("Input/output pairs teach the AI your preferred style and formatting."));
    examplesSection_->setObjectName(QStringLiteral("modeEditorExamples"));
    examplesHint_ = new SRow(smallText(QStringLiteral("Add a couple of input/output examples so "
                                                      "the AI learns the style you want."),
                                       VLColor::textTertiary()),
                             nullptr, clock_);
    examplesHint_->setObjectName(QStringLiteral("modeExamplesHint"));
    // The same test is repeated in followDraft, which shows the hint again when the last example
    // goes.
    examplesHint_->setVisible(draft_.examples.isEmpty());
    examplesSection_->addWidget(examplesHint_);

    // The groups have a layout of their own, so addExample can append to its end and still land
    // above the divider and the button.
    auto* groups = new QWidget;
    exampleGroupsLayout_ = new QVBoxLayout(groups);
    exampleGroupsLayout_->setContentsMargins(0, 0, 0, 0);
    exampleGroupsLayout_->setSpacing(0);
    // Must run in ascending order: exampleGroup appends to both lists, and an entry's index there
    // has to equal the example's position.
    for (qsizetype position = 0; position < draft_.examples.size(); ++position) {
        QWidget* group = exampleGroup(position);
        exampleGroupsLayout_->addWidget(group);
    }
    examplesSection_->addWidget(groups);
    examplesSection_->addWidget(new SDivider);

    QPushButton* add =
        makeSettingsSmallButton(QStringLiteral("Add example"), QString(), "modeAddExampleButton");
    add->setIcon(SymbolIcon::icon(QStringLiteral("plus"), VLColor::textPrimary(), VLTypeSize::tag));
    auto* addLine = new QHBoxLayout;
    addLine->setContentsMargins(0, 0, 0, 0);
    addLine->addWidget(add);
    addLine->addStretch(1);
    examplesSection_->addWidget(new SRow(addLine, nullptr, clock_));
    connect(add, &QPushButton::clicked, this, &ModeDetailEditor::addExample);
    return examplesSection_;
}

SSection* ModeDetailEditor::buildContext() {
    // This footer is only the starting text; followDraft sets it again after each edit because it
    // depends on the switches below.
    contextSection_ = new SSection(clock_, QStringLiteral("Context"), contextFooter(draft_));
    contextSection_->setObjectName(QStringLiteral("modeEditorContext"));
    contextSection_->addWidget(
        new SRow(toggle(QStringLiteral("Use selected text as context"),
                        QStringLiteral("AI will consider highlighted text when enhancing your "
                                       "transcription"),
                        &TranscriptionMode::useSelectedTextContext),
                 nullptr, clock_));
    contextSection_->addWidget(new SDivider);
    contextSection_->addWidget(new SRow(
        toggle(QStringLiteral("Use active application as context"),
               QStringLiteral("AI adapts its output style based on which app you're dictating "
                              "into"),
               &TranscriptionMode::useApplicationContext),
        nullptr, clock_));
    contextSection_->addWidget(new SDivider);
    contextSection_->addWidget(new SRow(
        toggle(QStringLiteral("Use clipboard as context"),
               QStringLiteral("AI references clipboard contents to better understand context"),
               &TranscriptionMode::useClipboardContext),
        nullptr, clock_));
    return contextSection_;
}

QWidget* ModeDetailEditor::buildTextEditor(const QString& caption, const QString& text,
                                           const QString& footnote, const QString& objectName,
                                           int minimumHeight, int maximumHeight,
                                           std::function<void(const QString&)> write) {
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::small);
    column->addWidget(smallText(caption, VLColor::textTertiary()));
    // The text is set here, before the signal is connected, so filling the editor does not count
    // as an edit.
    auto* editor = new QPlainTextEdit(text);
    editor->setObjectName(objectName);
    editor->setFont(VLFont::font(VLTypeSize::body, QFont::Normal, VLFont::Design::monospaced));
    editor->setMinimumHeight(minimumHeight);
    editor->setMaximumHeight(maximumHeight);
    // Tab moves on to the next control instead of typing a tab character, which keeps the page
    // usable from the keyboard.
    editor->setTabChangesFocus(true);
    column->addWidget(editor);
    column->addWidget(smallText(footnote, VLColor::textTertiary()));
    // The signal carries no text, so the whole document is read each time. It can also come for
    // formatting alone; the text is then unchanged and edit drops the call.
    connect(editor, &QPlainTextEdit::textChanged, this,
            [editor, write = std::move(write)] { write(editor->toPlainText()); });
    return new SRow(column, nullptr, clock_);
}

SToggle* ModeDetailEditor::toggle(const QString& label, const QString& description,
                                  bool TranscriptionMode::*flag) {
    // The pointer to member lets one function serve all five switches. The binding reads draft_ at
    // the time of asking and holds no copy of the value, and its writes go through edit like any
    // other change.
    const SettingsBinding<bool> binding{[this, flag] { return draft_.*flag; },
                                        [this, flag](const bool& on) {
                                            edit([&](TranscriptionMode& mode) { mode.*flag = on; });
                                        }};
    return new SToggle(label, description, binding);
}

QComboBox* ModeDetailEditor::languagePicker(const QList<std::pair<QString, QString>>& options,
                                            const QString& current,
                                            std::function<void(const QString&)> write) {
    auto* picker = new QComboBox;
    picker->setFixedWidth(pickerWidth);
    picker->setMaxVisibleItems(12);
    for (const auto& [code, name] : options) {
        // The name is displayed and the code travels as item data, which is what the lookup below
        // and the write on selection use.
        picker->addItem(name, code);
    }
    // A stored code that no entry stands for leaves the menu without a
    // choice; the code itself stays until the user picks one.
    picker->setCurrentIndex(picker->findData(current));
    // The activated signal comes only from the user's choice, so the selection made above writes
    // nothing. It also comes when the current entry is chosen again, which edit recognises as no
    // change.
    connect(picker, &QComboBox::activated, this, [picker, write = std::move(write)](int index) {
        write(picker->itemData(index).toString());
    });
    return picker;
}

QWidget* ModeDetailEditor::exampleGroup(qsizetype position) {
    // Creates the group and records it with its card in the two lists, but leaves placing it in
    // the layout to the caller. The position must be the next free index of those lists.
    auto* group = new QWidget;
    group->setObjectName(QStringLiteral("modeExampleGroup"));
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SDivider);
    // The callbacks receive the position from the card and do not capture the one given here,
    // because setPosition may renumber the card after an earlier example is removed.
    auto* card = new ModeExampleEditorCard(
        position,
        {[this](qsizetype at, ModeExampleField field) { return exampleText(at, field); },
         [this](qsizetype at, ModeExampleField field, const QString& text) {
             setExampleText(at, field, text);
         },
         [this](qsizetype at) {
             removeExample(at);
         }},
        nullptr, clock_);
    column->addWidget(new SRow(card, nullptr, clock_));
    exampleGroups_.append(group);
    exampleCards_.append(card);
    return group;
}

// Editing

void ModeDetailEditor::edit(const std::function<void(TranscriptionMode&)>& change) {
    // The change works on a copy, so the old and new states can be compared as a whole. It must
    // alter only the mode passed to it; writing to draft_ directly would be overwritten below or
    // escape the comparison.
    TranscriptionMode next = draft_;
    change(next);
    // Without this check, choosing the entry that is already selected would schedule a save for
    // nothing.
    if (next == draft_) {
        return;
    }
    draft_ = std::move(next);
    // Passes the whole draft and not just the change, so a later call also contains the edits of
    // the earlier ones. The draft has to be replaced first, as both this call and followDraft read
    // it.
    saveScheduler_.schedule(saveLine_, draft_);
    followDraft();
}

void ModeDetailEditor::followDraft() {
    // Updates only widgets that depend on the draft. The text fields are not written back, which
    // would disturb the cursor while the user types.
    iconTile_->setSymbol(draft_.icon.isEmpty() ? emptyIconSymbol : draft_.icon);
    contextSection_->footerLabel()->setText(contextFooter(draft_));
    examplesHint_->setVisible(draft_.examples.isEmpty());
    // All three visibilities start from aiEnabled and change only together here, so testing one is
    // enough. Edits that leave the flag alone, such as a keystroke in the name, do not ask for an
    // animation.
    if (processingEditorsVisibility_->isPresented() != draft_.aiEnabled) {
        for (VLAnimatedVisibility* visibility :
             {processingEditorsVisibility_, examplesVisibility_, contextVisibility_}) {
            visibility->setPresented(draft_.aiEnabled, VLAnimation::quick());
        }
    }
}

void ModeDetailEditor::addExample() {
    // The draft grows first, so the new example is the last one: with two examples present, the
    // third gets position 2. A longer list always differs from the old one, so edit cannot return
    // early here.
    edit([](TranscriptionMode& mode) { mode.examples.append(ModeExample{}); });
    exampleGroupsLayout_->addWidget(exampleGroup(draft_.examples.size() - 1));
}

void ModeDetailEditor::removeExample(qsizetype position) {
    if (position < 0 || position >= draft_.examples.size()) {
        return;
    }
    // The example leaves the draft before its widgets leave the lists. The same position is valid
    // in all three, because they are kept in the same order.
    edit([position](TranscriptionMode& mode) { mode.examples.removeAt(position); });
    // The card's own button is what asked: the group leaves now and is
    // deleted once the click has returned.
    QWidget* group = exampleGroups_.takeAt(position);
    // The leaving card must be out of the list before the loop below, which would otherwise
    // renumber it along with the rest.
    exampleCards_.removeAt(position);
    // Taking a widget out of a layout does not hide it, and deleteLater acts only once control is
    // back in the event loop, so without this the group would stay on screen until then.
    group->hide();
    exampleGroupsLayout_->removeWidget(group);
    group->deleteLater();
    // The cards behind the gap move up by one: removing position 1 of four turns the old 2 and 3
    // into 1 and 2. With their old numbers they would read and write the wrong example, or none at
    // all.
    for (qsizetype index = position; index < exampleCards_.size(); ++index) {
        exampleCards_.at(index)->setPosition(index);
    }
}

} // namespace velmora
