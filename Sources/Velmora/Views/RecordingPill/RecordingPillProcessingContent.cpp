/*
 * Switches between two stacked forms of the same processing state: a status row while the raw
 * transcription is empty, and a preview of the text once there is some. Each update writes to both
 * forms before choosing one, so neither holds stale text when it comes to the front. Both forms
 * are given the same cancel callback.
 */
#include "RecordingPillProcessingContent.h"

#include "RecordingPillInlineStatus.h"
#include "RecordingPillSpinner.h"
#include "RecordingPillTextPreview.h"
#include "Velmora/Design/VLColor.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedLayout>

namespace velmora {

RecordingPillProcessingContent::RecordingPillProcessingContent(ContinuousClock& clock,
                                                               std::function<void()> cancel,
                                                               QWidget* parent)
    : QWidget(parent)
    , forms_(new QStackedLayout(this))
    , status_(new RecordingPillInlineStatus(QStringLiteral("waveform.and.magnifyingglass"),
                                            VLColor::processingBlue(), this))
    , spinner_(new RecordingPillSpinner(0.65, VLColor::primary(), clock))
    , previewCancel_(RecordingPillInlineStatus::makeCancelButton(cancelHelp(), nullptr))
    , preview_(nullptr) {
    status_->setCancel(cancelHelp(), cancel);
    auto* trailing = new QWidget;
    auto* trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(4);
    spinner_->setParent(trailing);
    previewCancel_->setParent(trailing);
    trailingRow->addWidget(spinner_);
    trailingRow->addWidget(previewCancel_);
    // The preview is handed the finished trailing row, so it is built last and preview_ stays null
    // in the initializer list.
    preview_ = new RecordingPillTextPreview(trailing, this);
    preview_->setObjectName(QStringLiteral("processingPreview"));
    connect(previewCancel_, &QPushButton::clicked, this, [cancel] {
        // An empty std::function throws when called, so a pill made without a callback ignores the
        // click.
        if (cancel) {
            cancel();
        }
    });
    forms_->addWidget(status_);
    forms_->addWidget(preview_);
}

void RecordingPillProcessingContent::update(const QString& label,
                                            const RecordingPillProcessingStatus& status,
                                            const QString& rawTranscription, bool isEnhancing) {
    status_->setTexts(label, status.subtitle);
    preview_->setIcon(status.indicatorSymbol, status.indicatorColor);
    preview_->setTitle(label);
    preview_->setBody(rawTranscription);
    spinner_->setVisible(isEnhancing);
    forms_->setCurrentWidget(rawTranscription.isEmpty() ? static_cast<QWidget*>(status_)
                                                        : static_cast<QWidget*>(preview_));
}

bool RecordingPillProcessingContent::showsPreview() const {
    // False before the first update as well, because a stacked layout starts on the first widget
    // added, the status row.
    return forms_->currentWidget() == preview_;
}

} // namespace velmora
