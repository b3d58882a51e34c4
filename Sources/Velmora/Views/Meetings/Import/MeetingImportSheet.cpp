/*
 * Builds the dialog that collects a title, a template and a processing preference for one
 * recording, and hands them to the caller's callbacks. The constructor creates all the controls
 * once; after that, changes go into inputs_ or preference_ and refresh copies that state to the
 * widgets. The caller drives progress and errors through setImporting and setErrorMessage, while a
 * click on a processing segment updates preference_ itself. Title and template are not mirrored in
 * members: they are read from their controls when needed.
 */
#include "MeetingImportSheet.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSheet.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTintedPanel.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Library/Meetings/BuiltInMeetingTemplates.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr int headingSize = 20;
constexpr int textSize = 13;
constexpr int labelSize = 14;
constexpr int explanationSize = 11;

// A push button that Return never presses.
void keepOffReturn(QPushButton& button) {
    // Buttons inside a QDialog are auto-default from the start, so Return typed in the title field
    // could press one of them. Clearing the default flag alone would not prevent that.
    button.setAutoDefault(false);
    button.setDefault(false);
}

} // namespace

MeetingImportSheet::MeetingImportSheet(Inputs inputs, QWidget* parent)
    : QDialog(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("meetingImportSheet"));
    setWindowTitle(QStringLiteral("Import meeting"));
    setWindowModality(Qt::WindowModal);
    VLSheet::fillBackground(*this);
    setFixedWidth(sheetWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(VLSpacing::xxLarge, VLSpacing::xxLarge, VLSpacing::xxLarge,
                               VLSpacing::xxLarge);
    column->setSpacing(VLSpacing::xLarge);
    column->addWidget(buildHeader());
    column->addWidget(buildFields());

    // The panel is built even when there is no error, and refresh shows or hides it. While hidden
    // it takes no room in the column.
    warning_ =
        new VLTintedPanel(VLColor::withOpacity(VLColor::warning(), 0.05), VLRadius::panel, this);
    warning_->setObjectName(QStringLiteral("meetingImportWarning"));
    auto* warningRow = new QHBoxLayout(warning_);
    warningRow->setContentsMargins(VLSpacing::large, VLSpacing::large, VLSpacing::large,
                                   VLSpacing::large);
    warningLabel_ = new VLSymbolLabel(VLFont::font(textSize), warning_);
    warningLabel_->setWordWrap(true);
    warningRow->addWidget(warningLabel_, 1);
    column->addWidget(warning_);
    column->addWidget(buildButtons());
    // Has to come last, because it dereferences the controls assigned by the build functions and
    // the warning panel above. It also gives the import button and the explanation their first
    // text.
    refresh();
}

// Turns a file name into a title: the last extension goes, hyphens and underscores become spaces,
// and each word gets an upper-case start and a lower-case rest. "team_CALL-notes.m4a" becomes
// "team CALL notes" and then "Team Call Notes".
QString MeetingImportSheet::suggestedTitle(const std::filesystem::path& file) {
    QString name = QString::fromStdString(file.stem().string());
    name.replace(u'-', u' ');
    name.replace(u'_', u' ');
    QString title;
    qsizetype position = 0;
    while (position < name.size()) {
        // Whitespace is copied unit by unit, so runs keep their length: "a--b" gives "A  B" with
        // two spaces.
        if (UnicodeTextSupport::isWhitespaceUnit(name.at(position))) {
            title.append(name.at(position));
            ++position;
            continue;
        }
        qsizetype end = position;
        // The unit at position is known not to be whitespace here, so end advances at least once.
        // The word is therefore never empty and the outer loop makes progress.
        while (end < name.size() && !UnicodeTextSupport::isWhitespaceUnit(name.at(end))) {
            ++end;
        }
        const QStringView word = QStringView(name).sliced(position, end - position);
        // Splits off a whole grapheme, not one UTF-16 unit, so a surrogate pair or a letter with
        // combining marks is not cut in two before the case change.
        const QStringView first = UnicodeTextSupport::firstGrapheme(word);
        title.append(UnicodeTextSupport::uppercased(first));
        title.append(UnicodeTextSupport::lowercased(word.sliced(first.size())));
        position = end;
    }
    return title;
}

QWidget* MeetingImportSheet::buildHeader() {
    auto* header = new QWidget(this);
    auto* lines = new QVBoxLayout(header);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(VLSpacing::small);
    auto* heading =
        new VLLabel(QStringLiteral("Import meeting"), VLFont::font(headingSize, QFont::DemiBold),
                    VLColor::textPrimary(), header);
    heading->setObjectName(QStringLiteral("meetingImportHeading"));
    auto* detail = new VLLabel(
        QStringLiteral("Create a meeting record from a call recording. ") +
            AppBranding::displayName +
            QStringLiteral(" shows it in Meetings immediately, then builds the transcript, "
                           "summary, and action items in place. Use Transcripts for one-off "
                           "audio-to-text files."),
        VLFont::font(textSize), VLColor::textSecondary(), header);
    detail->setObjectName(QStringLiteral("meetingImportDetail"));
    detail->setWordWrap(true);
    lines->addWidget(heading);
    lines->addWidget(detail);
    return header;
}

QWidget* MeetingImportSheet::fieldLabel(const QString& text) {
    return new VLLabel(text, VLFont::font(labelSize, QFont::Medium), VLColor::textPrimary(), this);
}

QWidget* MeetingImportSheet::buildFields() {
    auto* fields = new QWidget(this);
    auto* rows = new QVBoxLayout(fields);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(VLSpacing::medium);

    rows->addWidget(fieldLabel(QStringLiteral("File")));
    auto* fileBox = new VLTintedPanel(VLColor::withOpacity(VLColor::surfaceElevated(), 0.5),
                                      VLRadius::panel, fields);
    auto* fileRow = new QHBoxLayout(fileBox);
    fileRow->setContentsMargins(VLSpacing::large, VLSpacing::large, VLSpacing::large,
                                VLSpacing::large);
    // Shows the last path component without its folders; unlike the suggested title, it keeps the
    // extension.
    auto* fileName = new VLLabel(QString::fromStdString(inputs_.fileURL.filename().string()),
                                 VLFont::font(textSize), VLColor::textSecondary(), fileBox);
    fileName->setObjectName(QStringLiteral("meetingImportFileName"));
    fileName->setElided(true);
    fileRow->addWidget(fileName, 1);
    rows->addWidget(fileBox);

    rows->addWidget(fieldLabel(QStringLiteral("Meeting title")));
    titleField_ = new QLineEdit(suggestedTitle(inputs_.fileURL), fields);
    titleField_->setObjectName(QStringLiteral("meetingImportTitleField"));
    titleField_->setPlaceholderText(QStringLiteral("Sprint review"));
    rows->addWidget(titleField_);

    rows->addWidget(fieldLabel(QStringLiteral("Template")));
    templatePicker_ = new QComboBox(fields);
    templatePicker_->setObjectName(QStringLiteral("meetingImportTemplatePicker"));
    templatePicker_->setAccessibleName(QStringLiteral("Template"));
    // The template's id travels as the item's data, which is what selectedTemplateID reads back;
    // the visible name is not used for lookup.
    for (const MeetingTemplate& meetingTemplate : BuiltInMeetingTemplates::all()) {
        templatePicker_->addItem(
            SymbolIcon::icon(meetingTemplate.icon, VLColor::textPrimary(), textSize),
            meetingTemplate.name, meetingTemplate.id);
    }
    // findData returns -1 if no item carries the id. That would leave the picker without a
    // selection, and selectedTemplateID would return none.
    templatePicker_->setCurrentIndex(
        templatePicker_->findData(BuiltInMeetingTemplates::general().id));
    rows->addWidget(templatePicker_);

    rows->addWidget(fieldLabel(QStringLiteral("Processing")));
    processingSegments_ = new QWidget(fields);
    auto* segments = new QHBoxLayout(processingSegments_);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(VLSpacing::small);
    segments->addWidget(new VLLabel(QStringLiteral("Processing"), VLFont::font(textSize),
                                    VLColor::textSecondary(), processingSegments_));
    processingPicker_ = new QButtonGroup(this);
    processingPicker_->setExclusive(true);
    for (const MeetingImportProcessingPreference preference :
         allMeetingImportProcessingPreferences) {
        // The qualification is needed: inside this class, plain title finds the member function
        // that returns the text of the field.
        auto* segment = new QPushButton(velmora::title(preference), processingSegments_);
        segment->setObjectName(QStringLiteral("meetingImportProcessing_") + toRawValue(preference));
        segment->setCheckable(true);
        segment->setChecked(preference == preference_);
        keepOffReturn(*segment);
        VLStyleSheet::applyBorderedButton(*segment, VLStyleSheet::ControlSize::small);
        // The enumerator's value serves as the button id, and the click handler below casts it
        // back. Both values are non-negative, as they must be, since QButtonGroup treats -1 as a
        // request to assign an id itself.
        processingPicker_->addButton(segment, static_cast<int>(preference));
        segments->addWidget(segment);
    }
    segments->addStretch(1);
    // idClicked answers clicks, not setChecked, so checking the initial segment does not call
    // refresh. That matters because explanation_, which refresh uses, is created further down.
    connect(processingPicker_, &QButtonGroup::idClicked, this, [this](int id) {
        preference_ = static_cast<MeetingImportProcessingPreference>(id);
        refresh();
    });
    rows->addWidget(processingSegments_);
    explanation_ =
        new VLLabel(QString(), VLFont::font(explanationSize), VLColor::textSecondary(), fields);
    explanation_->setObjectName(QStringLiteral("meetingImportProcessingExplanation"));
    explanation_->setWordWrap(true);
    rows->addWidget(explanation_);
    return fields;
}

QWidget* MeetingImportSheet::buildButtons() {
    auto* buttons = new QWidget(this);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), buttons);
    cancelButton_->setObjectName(QStringLiteral("meetingImportCancelButton"));
    keepOffReturn(*cancelButton_);
    VLStyleSheet::applyBorderedButton(*cancelButton_);
    importButton_ = new QPushButton(buttons);
    importButton_->setObjectName(QStringLiteral("meetingImportButton"));
    keepOffReturn(*importButton_);
    VLStyleSheet::applyProminentButton(*importButton_);
    row->addWidget(cancelButton_);
    row->addStretch(1);
    row->addWidget(importButton_);
    // Both buttons just report to the caller and do not close the dialog here. A callback that was
    // not set is skipped, which makes the click do nothing.
    connect(cancelButton_, &QPushButton::clicked, this, [this] {
        if (inputs_.onCancel) {
            inputs_.onCancel();
        }
    });
    connect(importButton_, &QPushButton::clicked, this, [this] {
        if (inputs_.onImport) {
            // The values are read at the moment of the click, so later edits are not seen by the
            // callback. The title is passed as typed, without trimming.
            inputs_.onImport(title(), selectedTemplateID(), preference_);
        }
    });
    return buttons;
}

void MeetingImportSheet::setImporting(bool importing) {
    // Leaves the error message alone: a warning already shown stays during a new import until
    // setErrorMessage clears it.
    inputs_.isImporting = importing;
    refresh();
}

void MeetingImportSheet::setErrorMessage(const std::optional<QString>& message) {
    inputs_.errorMessage = message;
    refresh();
}

QString MeetingImportSheet::title() const {
    return titleField_->text();
}

std::optional<QUuid> MeetingImportSheet::selectedTemplateID() const {
    const QVariant data = templatePicker_->currentData();
    // Without a current item the data is an invalid QVariant. Checking first keeps that case apart
    // from a null id, which toUuid would return for it.
    return data.isValid() ? std::optional<QUuid>(data.toUuid()) : std::nullopt;
}

MeetingImportProcessingPreference MeetingImportSheet::processingPreference() const {
    return preference_;
}

// Safe to repeat, since each widget property is set from the current state and not toggled. During
// an import the fields and both buttons are locked, so these controls cannot start a second import
// or change its choices.
void MeetingImportSheet::refresh() {
    const bool editable = !inputs_.isImporting;
    titleField_->setEnabled(editable);
    templatePicker_->setEnabled(editable);
    // Disabling the container disables the segments inside it, so they need no loop here.
    processingSegments_->setEnabled(editable);
    cancelButton_->setEnabled(editable);
    importButton_->setEnabled(editable);
    importButton_->setText(inputs_.isImporting ? QStringLiteral("Importing...")
                                               : QStringLiteral("Import meeting"));
    explanation_->setText(explanation(preference_));
    // Depends on a message being present, not on its text: an empty string still shows the panel.
    // The visibility is settled before the final resize so that the height counts the panel only
    // when it is shown.
    warning_->setVisible(inputs_.errorMessage.has_value());
    if (inputs_.errorMessage) {
        warningLabel_->setContent(QStringLiteral("exclamationmark.triangle.fill"),
                                  *inputs_.errorMessage, VLColor::warning());
    }
    // The width is fixed; the height follows what is shown.
    adjustSize();
}

} // namespace velmora
