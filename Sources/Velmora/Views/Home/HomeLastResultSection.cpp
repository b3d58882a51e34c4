/*
 * Shows the last transcription from AppState with its badge, word count and detail, and offers
 * recording, copying and inserting it. The constructor builds the header and the text box,
 * connects their widgets and then fills them through refresh(). Nothing here listens to AppState,
 * so refresh() must be called after its values change. The Copy button and the context menu share
 * copyLastTranscription(), and the copy feedback's signal redraws the button.
 */
#include "HomeLastResultSection.h"

#include "Velmora/Design/CopyFeedbackController.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLClipboard.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLInteractiveButton.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTintedPanel.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Models/AppState.h"
#include "VelmoraCore/Support/CountedNoun.h"
#include "VelmoraCore/Support/WordCount.h"
#include "VelmoraCore/Text/Insertion/TextInsertionPlan.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>

namespace velmora {

namespace {

// Stands in when the outcome brings no detail of its own, so the line under the title is not left
// blank.
const QString defaultDetail =
    QStringLiteral("Useful when you want to copy or quickly sanity-check the latest result.");

VLInteractiveButton* textButton(const QString& name, QWidget* parent, ContinuousClock& clock) {
    auto* button = new VLInteractiveButton(parent, clock);
    button->setObjectName(name);
    button->setFlat(true);
    button->setFont(VLFont::font(VLTypeSize::caption));
    button->setIconSize(QSize(VLTypeSize::caption, VLTypeSize::caption));
    VLPointerStyle::apply(*button);
    return button;
}

// At most `limit` characters of `text`, never cutting a surrogate pair.
QString boundedText(const QString& text, qsizetype limit) {
    // The limit counts UTF-16 units, as QString does. Returning early here also guarantees that
    // index `limit` exists for the surrogate test below.
    if (text.size() <= limit) {
        return text;
    }
    qsizetype cut = limit;
    // With a limit of 20000, a low surrogate at index 20000 has its high half at 19999. Keeping
    // 20000 units would leave that half alone at the end, so the cut moves to 19999 and the whole
    // pair is dropped.
    if (text.at(cut).isLowSurrogate()) {
        --cut;
    }
    return text.left(cut);
}

} // namespace

HomeLastResultSection::HomeLastResultSection(AppState& appState, std::function<void()> onRecord,
                                             ContinuousClock& clock, QWidget* parent)
    : QWidget(parent)
    , appState_(appState)
    , onRecord_(std::move(onRecord))
    , copyFeedback_(new CopyFeedbackController(clock, this)) {
    setObjectName(QStringLiteral("lastResultSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(VLSpacing::small);
    // The two build methods create the buttons, labels and text widget that the connections and
    // refresh() below use. Until they have run, those pointers are null.
    layout->addWidget(buildHeader(clock));
    layout->addWidget(buildTextBox());

    connect(newRecording_, &QPushButton::clicked, this, [this] {
        if (onRecord_) {
            onRecord_();
        }
    });
    connect(copy_, &QPushButton::clicked, this, [this] { copyLastTranscription(); });
    connect(copyFeedback_, &CopyFeedbackController::copiedChanged, this,
            [this] { updateCopyButton(); });
    // text_ emits this signal because buildTextBox sets its policy to Qt::CustomContextMenu; with
    // the default policy the handler would not run.
    connect(text_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        const std::unique_ptr<QMenu> menu = makeContextMenu();
        // exec() blocks until the menu closes, so the unique_ptr keeps the menu alive for that
        // time and deletes it afterwards.
        menu->exec(text_->mapToGlobal(point));
    });
    refresh();
}

HomeLastResultSection::~HomeLastResultSection() = default;

QWidget* HomeLastResultSection::buildHeader(ContinuousClock& clock) {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(VLSpacing::xSmall);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(VLSpacing::small);
    auto* title =
        new VLLabel(QStringLiteral("Last transcription"),
                    VLFont::font(VLTypeSize::title, QFont::DemiBold, VLFont::Design::rounded),
                    VLColor::textPrimary(), header);
    badge_ = new QLabel(header);
    badge_->setObjectName(QStringLiteral("completionBadge"));
    badge_->setFont(VLFont::font(VLTypeSize::tag, QFont::DemiBold));
    // The capsule is drawn even without a title.
    badge_->setMinimumSize(VLSpacing::large, VLTypeSize::tag + VLSpacing::xSmall);
    // The colours are written as #AARRGGBB, since the background is translucent and a plain
    // #RRGGBB name would lose its alpha. The first arg() call fills %1 and %2 together; each later
    // call fills the lowest marker left, so the order of the calls must match %3 to %5.
    badge_->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; "
                       "padding: %4px %5px; }")
            .arg(VLColor::primary().name(QColor::HexArgb),
                 VLColor::withOpacity(VLColor::primary(), 0.12).name(QColor::HexArgb))
            .arg((VLTypeSize::tag + VLSpacing::xSmall) / 2)
            .arg(VLSpacing::xxSmall)
            .arg(VLSpacing::xSmall));
    words_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), header);
    words_->setObjectName(QStringLiteral("wordCount"));
    titleRow->addWidget(title);
    titleRow->addWidget(badge_);
    titleRow->addWidget(words_);
    titleRow->addStretch(1);
    detail_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textSecondary(), header);
    detail_->setObjectName(QStringLiteral("completionDetail"));
    detail_->setWordWrap(true);
    texts->addLayout(titleRow);
    texts->addWidget(detail_);

    newRecording_ = textButton(QStringLiteral("newRecordingButton"), header, clock);
    newRecording_->setText(QStringLiteral("New Recording"));
    newRecording_->setIcon(SymbolIcon::icon(QStringLiteral("arrow.counterclockwise"),
                                            VLColor::textSecondary(), VLTypeSize::caption));
    newRecording_->setToolTip(QStringLiteral("Start a new recording (Ctrl+R)"));
    copy_ = textButton(QStringLiteral("copyButton"), header, clock);
    copy_->setToolTip(QStringLiteral("Copy transcription to clipboard (Ctrl+C)"));

    row->addLayout(texts, 1);
    row->addWidget(newRecording_);
    row->addWidget(copy_);
    return header;
}

QWidget* HomeLastResultSection::buildTextBox() {
    // The elevated surface, outlined, rounded like a card.
    auto* box = new VLTintedPanel(VLColor::surfaceElevated(), VLRadius::card, this);
    box->setBorder(VLColor::surfaceRaised());
    box->setObjectName(QStringLiteral("lastResultTextBox"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(VLSpacing::large, VLSpacing::large, VLSpacing::large,
                               VLSpacing::large);
    // Two limits apply to the text: this widget gets the line limit, and refresh() cuts the string
    // before handing it over.
    text_ = new VLTruncatedText(VLFont::font(VLTypeSize::headline), VLColor::textPrimary(),
                                textLineLimit, box);
    text_->setObjectName(QStringLiteral("lastTranscriptionText"));
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(text_);
    return box;
}

// Reads everything afresh from AppState, so it can be called at any time after construction and as
// often as needed.
void HomeLastResultSection::refresh() {
    const QString& text = appState_.lastTranscription();
    badge_->setText(appState_.completionTitle());
    // Counts the full text, not the part that is displayed. The namespace is spelled out because
    // the member wordCount() would otherwise hide the free function.
    words_->setText(countedNoun(velmora::wordCount(text), u"word", u"words"));
    detail_->setText(appState_.completionDetail().value_or(defaultDetail));
    text_->setFullText(boundedText(text, displayedTextLimit));
    const RecordingState::Case phase = appState_.recordingState().stateCase();
    // A new recording cannot be started from here while one is recording, paused or being
    // processed; in any other state the button is enabled.
    newRecording_->setEnabled(phase != RecordingState::Case::recording &&
                              phase != RecordingState::Case::paused &&
                              phase != RecordingState::Case::processing);
    updateCopyButton();
}

// Runs from refresh() and whenever the copied state changes. It derives text and icon from the
// controller, so a refresh during the feedback keeps "Copied!" in place.
void HomeLastResultSection::updateCopyButton() {
    const bool copied = copyFeedback_->copied();
    copy_->setText(copied ? QStringLiteral("Copied!") : QStringLiteral("Copy"));
    copy_->setIcon(
        SymbolIcon::icon(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"),
                         copied ? VLColor::success() : VLColor::primary(), VLTypeSize::caption));
}

void HomeLastResultSection::copyLastTranscription() {
    // The guard sits here rather than in the button, so it also covers "Copy" in the context menu.
    if (copyFeedback_->copied()) {
        return;
    }
    // Takes the text from AppState, not from the widget, so a transcription longer than the
    // displayed limit is still copied whole.
    VLClipboard::copy(appState_.lastTranscription());
    copyFeedback_->trigger(CopyFeedbackController::standardResetDelay);
}

// The menu has no parent, so the caller owns it. Its actions capture this section, and passing
// `this` as the connection's context drops the connections if the section is destroyed first.
std::unique_ptr<QMenu> HomeLastResultSection::makeContextMenu() {
    auto menu = std::make_unique<QMenu>();
    QAction* insert = menu->addAction(
        SymbolIcon::icon(QStringLiteral("text.insert"), VLColor::textPrimary(), VLTypeSize::body),
        QStringLiteral("Insert at Cursor"));
    // The insertion's plan is not needed here; the alignment haptic has no
    // counterpart on a Linux desktop.
    connect(insert, &QAction::triggered, this, [this] {
        [[maybe_unused]] const auto plan = appState_.insertLastTranscriptionFromPill();
    });
    QAction* copy = menu->addAction(
        SymbolIcon::icon(QStringLiteral("doc.on.doc"), VLColor::textPrimary(), VLTypeSize::body),
        QStringLiteral("Copy"));
    connect(copy, &QAction::triggered, this, [this] { copyLastTranscription(); });
    return menu;
}

} // namespace velmora
