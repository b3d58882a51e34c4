/*
 * Shows which engine dictation uses, lets the user pick another and offers the downloads the
 * choice depends on. The widgets are built once by the constructor; after that refresh()
 * recomputes their texts and visibility from the application state and the model managers,
 * whichever signal called it. A pick in the menu travels through choose() into the application
 * state, whose change signal leads back to refresh(). The section keeps no copy of the preference,
 * so the state stays the one source for what is shown.
 */
#include "TranscriptionEngineSection.h"

#include "ParakeetEngineCard.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Models/AppWorkspaceReadiness.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SettingsMenuRow.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetModelManager.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"

#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

using Preference = TranscriptionEnginePreference;

namespace {

// The stored item data in menu order. refresh() compares the whole list, so a different order
// counts as a change just as a missing entry does.
QStringList itemValues(const QComboBox& picker) {
    QStringList values;
    for (int index = 0; index < picker.count(); ++index) {
        values.append(picker.itemData(index).toString());
    }
    return values;
}

} // namespace

// The state and both managers are held by reference, and the engine factory gets pointers to the
// managers, so all three must outlive this section. The factory is initialised from the manager
// members, which therefore have to stay declared before it. Only the processor test is moved out
// of the environment; its clock is still valid when read afterwards.
TranscriptionEngineSection::TranscriptionEngineSection(AppState& appState,
                                                       WhisperModelManager& modelManager,
                                                       ParakeetModelManager& parakeetModel,
                                                       Environment environment, QWidget* parent)
    : QWidget(parent)
    , appState_(appState)
    , modelManager_(modelManager)
    , parakeetModel_(parakeetModel)
    , engines_(TranscriptionEngineFactory::Services{
          .whisperModels = &modelManager_,
          .parakeetModels = &parakeetModel_,
          .runsOnDeviceModels = std::move(environment.runsParakeet),
      })
    , clock_(requiredService(environment.clock, "clock")) {
    setObjectName(QStringLiteral("transcriptionEngineSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    section_ = new SSection(clock_, QStringLiteral("Speech Engine"), QString(), this);
    section_->setObjectName(QStringLiteral("speechEngineSection"));
    column->addWidget(section_);

    section_->addWidget(buildEngineRow());
    section_->addWidget(new SDivider);
    section_->addWidget(buildCurrentEngineRow());
    parakeetDivider_ = new SDivider;
    parakeetDivider_->setObjectName(QStringLiteral("parakeetDivider"));
    section_->addWidget(parakeetDivider_);
    section_->addWidget(buildParakeetWarning());
    card_ = new ParakeetEngineCard(parakeetModel_, clock_);
    section_->addWidget(card_);

    // Runs once by hand because no signal has arrived yet: it fills the empty menu and hides the
    // rows that do not apply. It uses the picker, labels, button, divider, warning and card
    // without null checks, so it has to come after all of them are built.
    refresh();
    // QComboBox emits activated for a choice made by the user, not for setCurrentIndex(). With
    // currentIndexChanged instead, refilling the menu in refresh() would write a preference nobody
    // picked.
    connect(picker_, &QComboBox::activated, this, &TranscriptionEngineSection::choose);
    connect(&appState_, &AppState::enginePreferenceChanged, this,
            &TranscriptionEngineSection::refresh);
    connect(&appState_, &AppState::selectedBackendChanged, this,
            &TranscriptionEngineSection::refresh);
    connect(&appState_, &AppState::selectedCloudModelChanged, this,
            &TranscriptionEngineSection::refresh);
    connect(&modelManager_, &WhisperModelManager::downloadedModelsChanged, this,
            &TranscriptionEngineSection::refresh);
    connect(&modelManager_, &WhisperModelManager::activeModelIdChanged, this,
            &TranscriptionEngineSection::refresh);
    connect(&modelManager_, &WhisperModelManager::damagedModelIdsChanged, this,
            &TranscriptionEngineSection::refresh);
    // The note and the fix button depend on the readiness of the local model, which also covers a
    // model on its way, so progress has to reach refresh() too. It can therefore run many times
    // during one download.
    connect(&modelManager_, &WhisperModelManager::downloadProgressChanged, this,
            &TranscriptionEngineSection::refresh);
    connect(fix_, &QPushButton::clicked, this, &TranscriptionEngineSection::downloadLocalModel);
    connect(&parakeetModel_, &ParakeetModelManager::stateChanged, this,
            &TranscriptionEngineSection::refresh);
}

TranscriptionEngineSection::~TranscriptionEngineSection() = default;

// Positions depend on both flags: OpenAI is at index 2 when both are false, at 3 when one is true
// and at 4 when both are. An index is therefore meaningful only against the list it came from, and
// the raw value is what identifies an engine.
QList<Preference> TranscriptionEngineSection::availablePreferences(bool runsParakeet,
                                                                   bool platformSpeechAvailable) {
    QList<Preference> offered{Preference::automatic, Preference::whisper};
    if (runsParakeet) {
        offered.append(Preference::parakeet);
    }
    if (platformSpeechAvailable) {
        offered.append(Preference::appleSpeech);
    }
    offered.append({Preference::openAI, Preference::deepgram, Preference::groq});
    return offered;
}

QList<Preference> TranscriptionEngineSection::availablePreferences() const {
    return availablePreferences(engines_.runsOnDeviceModels(),
                                TranscriptionEngineFactory::platformSpeechAvailable());
}

// The order of the checks decides the note. A usable local engine comes first, then a local model
// that exists but is not ready, and only with no model at all does the platform recognizer matter.
// So while a first model is being fetched the note speaks of that model, even where the platform
// could recognize speech.
std::optional<QString> TranscriptionEngineSection::automaticFootnote() const {
    if (appState_.enginePreference() != Preference::automatic) {
        return std::nullopt;
    }
    const DictationEngineReadiness local = AppWorkspaceReadiness::localEngine(modelManager_);
    if (local.canTranscribe()) {
        return QStringLiteral("Automatic is using the local engine on this computer.");
    }
    if (local.state != DictationEngineReadiness::State::noModel) {
        // A model that would not load, or one on its way: what the readiness
        // says of it.
        return local.detail();
    }
    // Reached only when there is no local model, so both remaining notes ask for one; they differ
    // in whether dictation can start before it is installed.
    if (TranscriptionEngineFactory::platformSpeechAvailable()) {
        return QStringLiteral("Automatic can start with the platform recognizer now. Install a "
                              "local voice "
                              "quality profile below for offline transcription.");
    }
    return QStringLiteral(
        "Automatic needs a local voice quality profile before dictation on this computer.");
}

QString TranscriptionEngineSection::parakeetWarningText() {
    return QStringLiteral("Parakeet needs its TorchScript model before it can transcribe. "
                          "Download it below — a one-time ~600 MB download for on-device CPU "
                          "dictation.");
}

QWidget* TranscriptionEngineSection::buildEngineRow() {
    picker_ = new QComboBox;
    picker_->setObjectName(QStringLiteral("enginePicker"));
    // The picker is still empty here and refresh() may refill it later. The default policy
    // measures the entries only when the box is first shown, which could leave longer ones cut off
    // after a refill.
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return new SRow(new SettingsMenuRow(QStringLiteral("Engine"), picker_), nullptr, clock_);
}

QWidget* TranscriptionEngineSection::buildCurrentEngineRow() {
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(VLSpacing::xSmall);
    auto* title = new VLLabel(QStringLiteral("Current engine"), VLFont::font(VLTypeSize::headline),
                              VLColor::textPrimary(), content);
    // The summary, the footnote and the button start without text. refresh() supplies it, and
    // hides the footnote and the button when they have nothing to say.
    summary_ = new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textSecondary(),
                           content);
    summary_->setObjectName(QStringLiteral("currentEngineSummary"));
    summary_->setWordWrap(true);
    footnote_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), content);
    footnote_->setObjectName(QStringLiteral("automaticFootnote"));
    footnote_->setWordWrap(true);
    fix_ = new QPushButton(content);
    fix_->setObjectName(QStringLiteral("localModelFixButton"));
    VLStyleSheet::applyBorderedButton(*fix_, VLStyleSheet::ControlSize::small,
                                      VLStyleSheet::Tint::tinted);
    VLPointerStyle::apply(*fix_);
    stack->addWidget(title);
    stack->addWidget(summary_);
    stack->addWidget(footnote_);
    // The alignment keeps the button at its natural width; without it the layout would stretch it
    // across the row.
    stack->addWidget(fix_, 0, Qt::AlignLeft);
    return new SRow(content, nullptr, clock_);
}

std::optional<QString> TranscriptionEngineSection::localModelFixTitle() const {
    if (appState_.enginePreference() != Preference::automatic) {
        return std::nullopt;
    }
    const QString title = AppWorkspaceReadiness::localEngine(modelManager_).fixTitle();
    // An empty title means the readiness has no fix to offer. Turning it into an absent value lets
    // refresh() hide the button rather than show a blank one.
    return title.isEmpty() ? std::nullopt : std::optional(title);
}

void TranscriptionEngineSection::downloadLocalModel() {
    // Readiness is asked again at the click instead of being remembered from the last refresh,
    // since the model may have changed in between. The click does nothing if the fix is no longer
    // a download or no model is named.
    const DictationEngineReadiness local = AppWorkspaceReadiness::localEngine(modelManager_);
    if (local.fix() == DictationEngineReadiness::Fix::downloadModel && local.model) {
        // Over a damaged file the download replaces it.
        modelManager_.downloadModel(*local.model);
    }
}

QWidget* TranscriptionEngineSection::buildParakeetWarning() {
    auto* warning = new VLSymbolLabel(VLFont::font(VLTypeSize::caption));
    warning->setObjectName(QStringLiteral("parakeetWarningLabel"));
    warning->setContent(QStringLiteral("exclamationmark.circle.fill"), parakeetWarningText(),
                        VLColor::warning());
    warning->setWordWrap(true);
    // The member holds the whole row, not the label inside it, so hiding it removes the row's own
    // space as well.
    parakeetWarning_ = new SRow(warning, nullptr, clock_);
    parakeetWarning_->setObjectName(QStringLiteral("parakeetWarning"));
    return parakeetWarning_;
}

void TranscriptionEngineSection::refresh() {
    const Preference preference = appState_.enginePreference();
    const QList<Preference> offered = availablePreferences();
    QStringList offeredValues;
    for (const Preference entry : offered) {
        offeredValues.append(toRawValue(entry));
    }
    // The menu is rebuilt only when its entries differ. refresh() also runs on download progress,
    // and clearing each time would drop the current entry and disturb a menu the user has open.
    if (itemValues(*picker_) != offeredValues) {
        picker_->clear();
        for (const QString& value : offeredValues) {
            // The raw value is also the entry's label.
            picker_->addItem(value, value);
        }
    }
    // A stored preference the menu does not offer shows no entry chosen.
    picker_->setCurrentIndex(static_cast<int>(offered.indexOf(preference)));

    // An empty detail hides the footer, so no blank line is left under the section.
    const QString detail = appState_.enginePreferenceDetail();
    section_->footerLabel()->setText(detail);
    section_->footerLabel()->setVisible(!detail.isEmpty());
    summary_->setText(appState_.currentEngineSummary());
    const std::optional<QString> footnote = automaticFootnote();
    footnote_->setText(footnote.value_or(QString()));
    footnote_->setVisible(footnote.has_value());
    const std::optional<QString> fix = localModelFixTitle();
    fix_->setText(fix.value_or(QString()));
    fix_->setVisible(fix.has_value());

    // The divider and the card follow the choice alone, while the warning also needs the model to
    // be missing. Once a download completes, the manager's state signal brings control back here
    // and just the warning goes: divider and card stay.
    const bool parakeet = preference == Preference::parakeet;
    parakeetDivider_->setVisible(parakeet);
    parakeetWarning_->setVisible(parakeet && !engines_.parakeetModelDownloaded());
    card_->setVisible(parakeet);
}

// The engine is looked up by the raw value stored with the entry, not by its position, so the
// optional entries cannot shift the result. A value that names no known preference leaves the
// current one untouched.
void TranscriptionEngineSection::choose(int index) {
    const std::optional<Preference> chosen =
        transcriptionEnginePreferenceFromRawValue(picker_->itemData(index).toString());
    if (chosen) {
        appState_.setEnginePreference(*chosen);
    }
}

} // namespace velmora
