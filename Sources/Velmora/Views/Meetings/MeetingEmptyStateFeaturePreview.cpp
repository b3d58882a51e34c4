/*
 * Turns a fixed table of texts into a row of items, built once in the constructor and also kept in
 * items_, in table order, for callers to read.
 */
#include "MeetingEmptyStateFeaturePreview.h"

#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Views/Meetings/MeetingWorkspaceEmptyFeatureItem.h"

#include <QHBoxLayout>

namespace velmora {
namespace {

// Pointers to UTF-16 literals let the table be constexpr; QString::fromUtf16 reads up to the
// terminating zero when the items are built.
struct Feature {
    const char16_t* icon;
    const char16_t* title;
    const char16_t* detail;
};

constexpr Feature features[] = {
    {u"text.alignleft", u"Transcript", u"Full text with speaker labels"},
    {u"doc.text.magnifyingglass", u"Summary", u"Key points, decisions, risks"},
    {u"checklist", u"Action Items", u"Extracted with assignees and deadlines"},
    {u"person.2", u"Intelligence", u"Participants, topics, talk time"},
};

} // namespace

MeetingEmptyStateFeaturePreview::MeetingEmptyStateFeaturePreview(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("featurePreview"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::large);
    for (const Feature& feature : features) {
        auto* item = new MeetingWorkspaceEmptyFeatureItem(QString::fromUtf16(feature.icon),
                                                          QString::fromUtf16(feature.title),
                                                          QString::fromUtf16(feature.detail), this);
        // Equal stretch shares the spare width evenly, and top alignment keeps the items' upper
        // edges level when their heights differ.
        row->addWidget(item, 1, Qt::AlignTop);
        items_.append(item);
    }
}

} // namespace velmora
