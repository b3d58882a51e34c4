/*
 * Shows the state of a managed transcription runtime and runs three maintenance operations on it.
 * The distribution channel decides once, at construction, between a plain notice and the full
 * view. In the full view a button click or a showing leads through start(), which raises the
 * operation's flag and launches the run() coroutine; its report comes back through finish(), which
 * stores it and lowers the flag. showState() is the one place that turns the stored report and the
 * flags into widget contents, so it has to follow each change to either.
 */
#include "AdvancedBatchRuntimeSettingsSection.h"

#include "DistributionUnavailableCard.h"
#include "MiddleElidedText.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "Velmora/Views/RecordingPill/RecordingPillSpinner.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SettingsSmallButton.h"
#include "VelmoraCore/Engines/Batch/FasterWhisperBatchTranscriber.h"
#include "VelmoraCore/Settings/Advanced/BatchRuntimeStatus.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <utility>

namespace velmora {

namespace {

// Both forms of the section use this title and footer, so the heading is the same with or without
// the runtime.
const QString sectionTitle = QStringLiteral("Faster Whisper Runtime");
const QString sectionFooter = QStringLiteral(
    "Long meeting and file imports can use a managed local runtime when this computer is ready.");

// The switch has no default, so a compiler that checks enum switches can point out a tone added
// later. Secondary leaves the switch and takes the final return, which also gives the function a
// result on every path.
QColor toneColor(BatchRuntimeStatus::Tone tone) {
    switch (tone) {
    case BatchRuntimeStatus::Tone::success:
        return VLColor::success();
    case BatchRuntimeStatus::Tone::warning:
        return VLColor::warning();
    case BatchRuntimeStatus::Tone::error:
        return VLColor::error();
    case BatchRuntimeStatus::Tone::secondary:
        break;
    }
    return VLColor::textSecondary();
}

QString pathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

AdvancedBatchRuntimeSettingsSection::AdvancedBatchRuntimeSettingsSection(Environment environment,
                                                                         QWidget* parent)
    : QWidget(parent)
    , batchTranscriber_(
          requiredService(std::move(environment.batchTranscriber), "batch transcriber"))
    , distributionChannel_(environment.distributionChannel)
    , clock_(requiredService(environment.clock, "clock")) {
    setObjectName(QStringLiteral("advancedBatchRuntimeSettingsSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The channel is const, so this test and the one below agree, and the choice holds for the
    // widget's whole life.
    column->addWidget(supportsManagedRuntime() ? buildRuntime() : buildUnavailable());
    if (supportsManagedRuntime()) {
        // Only buildRuntime() creates the labels and buttons that showState() dereferences; with
        // the notice they stay null. No report exists yet, so this first call renders the empty
        // state.
        showState();
    }
}

AdvancedBatchRuntimeSettingsSection::~AdvancedBatchRuntimeSettingsSection() = default;

bool AdvancedBatchRuntimeSettingsSection::supportsManagedRuntime() const {
    return supports(distributionChannel_, AppDistributionCapability::managedFasterWhisperRuntime);
}

// Leaves the status, detail and button members null, which is why start() and showEvent() test the
// capability before anything touches them.
QWidget* AdvancedBatchRuntimeSettingsSection::buildUnavailable() {
    auto* section = new SSection(clock_, sectionTitle, sectionFooter);
    section->setObjectName(QStringLiteral("batchRuntimeSection"));
    section->addWidget(
        new SRow(new DistributionUnavailableCard(
                     AppDistributionCapability::managedFasterWhisperRuntime, distributionChannel_),
                 nullptr, clock_));
    return section;
}

// Assigns every widget member that showState() uses, so it must finish before the first
// showState() call. Widgets are made without a parent here and get one when their layout or row is
// placed in the section.
QWidget* AdvancedBatchRuntimeSettingsSection::buildRuntime() {
    auto* section = new SSection(clock_, sectionTitle, sectionFooter);
    section->setObjectName(QStringLiteral("batchRuntimeSection"));

    statusTitle_ = new VLSymbolLabel(VLFont::font(VLTypeSize::headline));
    statusTitle_->setObjectName(QStringLiteral("runtimeStatusTitle"));
    statusDetail_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textSecondary());
    statusDetail_->setObjectName(QStringLiteral("runtimeStatusDetail"));
    statusDetail_->setWordWrap(true);
    statusDetail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* statusTexts = new QVBoxLayout;
    statusTexts->setContentsMargins(0, 0, 0, 0);
    statusTexts->setSpacing(VLSpacing::xxSmall);
    statusTexts->addWidget(statusTitle_);
    statusTexts->addWidget(statusDetail_);
    // Sits beside the texts and aligned to the top, so it stays level with the title when the
    // wrapped detail grows to several lines.
    spinner_ = new RecordingPillSpinner(1.0, VLColor::textSecondary(), clock_);
    spinner_->setObjectName(QStringLiteral("runtimeSpinner"));
    auto* status = new QHBoxLayout;
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(VLSpacing::medium);
    status->addLayout(statusTexts, 1);
    status->addWidget(spinner_, 0, Qt::AlignTop);
    section->addWidget(new SRow(status, nullptr, clock_));
    section->addWidget(new SDivider);

    // One container holds the three value rows and their dividers, so showState() can hide them
    // all together until a report arrives. The last divider is inside it too; otherwise two
    // dividers would meet while it is hidden.
    details_ = new QWidget;
    details_->setObjectName(QStringLiteral("runtimeDetails"));
    auto* detailColumn = new QVBoxLayout(details_);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->setSpacing(0);
    detailColumn->addWidget(
        detailRow(QStringLiteral("Managed runtime"), "runtimeDirectoryValue", runtimePath_));
    detailColumn->addWidget(new SDivider);
    detailColumn->addWidget(
        detailRow(QStringLiteral("Model cache"), "modelCacheValue", modelCache_));
    detailColumn->addWidget(new SDivider);
    detailColumn->addWidget(detailRow(QStringLiteral("Installer"), "installerValue", installer_));
    detailColumn->addWidget(new SDivider);
    section->addWidget(details_);

    refreshButton_ = makeSettingsSmallButton(
        QStringLiteral("Refresh"),
        QStringLiteral("Check the managed faster-whisper runtime without installing anything"),
        "runtimeRefreshButton");
    clearCacheButton_ = makeSettingsSmallButton(
        QStringLiteral("Clear Model Cache"),
        QStringLiteral("Remove downloaded faster-whisper model files without deleting the runtime"),
        "clearModelCacheButton");
    rebuildButton_ = makeSettingsSmallButton(
        QStringLiteral("Rebuild Runtime"),
        QStringLiteral("Delete and rebuild the managed faster-whisper runtime"),
        "rebuildRuntimeButton");
    // The tint sets the rebuild apart from the other two buttons because it deletes the runtime
    // first.
    VLStyleSheet::applyBorderedButton(*rebuildButton_, VLStyleSheet::ControlSize::small,
                                      VLStyleSheet::Tint::warning);
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(VLSpacing::small);
    actions->addWidget(refreshButton_);
    actions->addWidget(clearCacheButton_);
    actions->addWidget(rebuildButton_);
    actions->addStretch(1);
    section->addWidget(new SRow(actions, nullptr, clock_));

    // The section is the context object of these connections, so they end with it and the captured
    // pointer is not used afterwards.
    connect(refreshButton_, &QPushButton::clicked, this, [this] { refreshRuntimePreflight(); });
    connect(clearCacheButton_, &QPushButton::clicked, this, [this] { clearModelCache(); });
    connect(rebuildButton_, &QPushButton::clicked, this, [this] { repairManagedRuntime(); });
    return section;
}

// Builds a title above an elided value and hands the value label back through the reference. The
// caller passes a member pointer, which showState() later fills, so each row needs its own member.
SRow* AdvancedBatchRuntimeSettingsSection::detailRow(const QString& title, const char* objectName,
                                                     MiddleElidedText*& value) {
    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(VLSpacing::xxSmall);
    lines->addWidget(
        new VLLabel(title, VLFont::font(VLTypeSize::headline), VLColor::textPrimary()));
    value = new MiddleElidedText(VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), 2);
    value->setObjectName(QString::fromLatin1(objectName));
    lines->addWidget(value);
    return new SRow(lines, nullptr, clock_);
}

void AdvancedBatchRuntimeSettingsSection::refreshRuntimePreflight() {
    start(Operation::refresh);
}

void AdvancedBatchRuntimeSettingsSection::clearModelCache() {
    start(Operation::clearCache);
}

void AdvancedBatchRuntimeSettingsSection::repairManagedRuntime() {
    start(Operation::repair);
}

void AdvancedBatchRuntimeSettingsSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Once per showing: the report lives only while the page is looked at.
    if (!event->spontaneous() && supportsManagedRuntime()) {
        // Spontaneous show events come from the window system, for example when a minimised window
        // is restored, and start no new check.
        refreshRuntimePreflight();
    }
}

// Returns a reference so that start() and finish() can set and clear the same member through one
// mapping. Separate flags matter when operations overlap: if the page is shown again during a
// rebuild, the refresh that ends first clears only its own flag and isWorking() stays true.
bool& AdvancedBatchRuntimeSettingsSection::flag(Operation operation) {
    switch (operation) {
    case Operation::clearCache:
        return isClearingCache_;
    case Operation::repair:
        return isRepairing_;
    case Operation::refresh:
        break;
    }
    return isRefreshing_;
}

// Common entry of the three public operations. Without the managed runtime it returns before any
// flag is set, so nothing is left marked as working.
void AdvancedBatchRuntimeSettingsSection::start(Operation operation) {
    if (!supportsManagedRuntime()) {
        return;
    }
    // Must come before run(): a QCoro task starts executing at once, and a call that completes
    // without suspending would reach finish() before start() returns. Setting the flag afterwards
    // would then leave it raised for good.
    flag(operation) = true;
    showState();
    // Not kept: the call runs to its end on the transcriber, which the task
    // keeps alive, whether or not the section is still there.
    [[maybe_unused]] const QCoro::Task<> running =
        run(QPointer<AdvancedBatchRuntimeSettingsSection>(this), batchTranscriber_, operation);
}

// Static and given its arguments by value, so the coroutine frame holds its own shared pointer to
// the transcriber and never relies on the section existing after the await.
QCoro::Task<>
AdvancedBatchRuntimeSettingsSection::run(QPointer<AdvancedBatchRuntimeSettingsSection> section,
                                         std::shared_ptr<FasterWhisperBatchTranscriber> transcriber,
                                         Operation operation) {
    // This lambda is not a coroutine; it runs immediately and only picks which task to create, so
    // its reference captures are not used after this statement.
    QCoro::Task<FasterWhisperRuntimePreflight> call = [&] {
        switch (operation) {
        case Operation::clearCache:
            return transcriber->clearModelCache();
        case Operation::repair:
            return transcriber->repairManagedRuntime();
        case Operation::refresh:
            break;
        }
        return transcriber->runtimePreflight();
    }();
    const FasterWhisperRuntimePreflight report = co_await std::move(call);
    // The QPointer becomes null when the section is destroyed, which may have happened while the
    // call was suspended.
    if (section) {
        section->finish(operation, report);
    }
}

void AdvancedBatchRuntimeSettingsSection::finish(Operation operation,
                                                 const FasterWhisperRuntimePreflight& report) {
    // The report and the flag are both updated before showState(), since the buttons depend on the
    // two together. The signal goes last, so a listener reads the new report and finds the widgets
    // already showing it.
    preflight_ = report;
    flag(operation) = false;
    showState();
    Q_EMIT preflightChanged();
}

// Renders everything from preflight_ and the flags and changes neither, so it can be called again
// at any time once buildRuntime() has run. While an operation runs, the previous report stays
// visible with the spinner next to it.
void AdvancedBatchRuntimeSettingsSection::showState() {
    const BatchRuntimeStatus status = BatchRuntimeStatus::make(preflight_);
    statusTitle_->setContent(status.symbol, status.title, toneColor(status.tone));
    statusDetail_->setText(status.detail);
    spinner_->setVisible(isWorking());
    details_->setVisible(preflight_.has_value());
    // Without a report the old texts are left alone, because their container is hidden.
    if (preflight_) {
        runtimePath_->setFullText(pathText(preflight_->runtimeDirectory));
        modelCache_->setFullText(BatchRuntimeStatus::modelCacheSummary(*preflight_));
        installer_->setFullText(BatchRuntimeStatus::installerSummary(*preflight_));
    }
    refreshButton_->setEnabled(!isWorking());
    // The report is tested before it is read. With no report, or with one that gives 0 bytes,
    // there is nothing to clear and the button stays disabled; with 1 byte or more it is enabled
    // as soon as no operation runs.
    clearCacheButton_->setEnabled(!isWorking() && preflight_ && preflight_->modelCacheBytes != 0);
    rebuildButton_->setEnabled(!isWorking());
}

} // namespace velmora
