/*
 * Builds the heading of the workspace: a title with a wrapping explanation on the left and an
 * import button on the right. All the work happens in the constructor, and the widgets and layouts
 * belong to the header through Qt's parent links. The callback passed in is the header's one way
 * to act on the rest of the program.
 */
#include "HistoryWorkspaceHeader.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

HistoryWorkspaceHeader::HistoryWorkspaceHeader(std::function<void()> onImportRecording,
                                               QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("historyWorkspaceHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::large);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(VLSpacing::xSmall);
    auto* title =
        new VLLabel(QStringLiteral("Transcripts"),
                    VLFont::font(VLTypeSize::largeTitle, QFont::DemiBold, VLFont::Design::rounded),
                    VLColor::textPrimary(), this);
    title->setObjectName(QStringLiteral("historyTitle"));
    auto* subtitle = new VLLabel(
        QStringLiteral("Saved dictations and one-off audio/video transcripts. Use Meetings for "
                       "calls that need summaries and action items."),
        VLFont::font(VLTypeSize::body), VLColor::textSecondary(), this);
    subtitle->setObjectName(QStringLiteral("historySubtitle"));
    subtitle->setWordWrap(true);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    // A wrapped subtitle may be offered more height than it uses; it goes below.
    titles->addStretch(1);
    // The titles take all the spare width, while the button keeps its own size and stays level
    // with the title instead of being centred against the wrapped text.
    row->addLayout(titles, 1);

    auto* importButton = new QPushButton(QStringLiteral("Import to Transcripts"), this);
    importButton->setObjectName(QStringLiteral("importToTranscriptsButton"));
    importButton->setIcon(SymbolIcon::icon(QStringLiteral("square.and.arrow.down"),
                                           VLColor::textPrimary(), VLTypeSize::body));
    importButton->setToolTip(
        QStringLiteral("Turn one saved audio or video file into a transcript"));
    VLStyleSheet::applyBorderedButton(*importButton, VLStyleSheet::ControlSize::small);
    VLPointerStyle::apply(*importButton);
    row->addWidget(importButton, 0, Qt::AlignTop);

    // The callback is captured by value because the constructor's parameter is gone by the time of
    // a click. Calling an empty std::function would throw, hence the check.
    connect(importButton, &QPushButton::clicked, this, [onImportRecording] {
        if (onImportRecording) {
            onImportRecording();
        }
    });
}

} // namespace velmora
