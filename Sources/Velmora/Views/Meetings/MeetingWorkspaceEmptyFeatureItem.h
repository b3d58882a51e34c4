#pragma once

#include "Velmora/Views/Meetings/MeetingsPanel.h"

#include <QString>

namespace velmora {

class MeetingSymbolImage;
class VLLabel;

// One feature a meeting will have once imported: a symbol, a title and a
// detail that wraps, on a translucent panel as wide as it is given.
class MeetingWorkspaceEmptyFeatureItem : public MeetingsPanel {
    Q_OBJECT

public:
    static constexpr int iconFrame = 28;

    MeetingWorkspaceEmptyFeatureItem(const QString& icon, const QString& title,
                                     const QString& detail, QWidget* parent = nullptr);

    const QString& icon() const;
    QString title() const;
    QString detail() const;

private:
    MeetingSymbolImage* icon_;
    VLLabel* title_;
    VLLabel* detail_;
};

} // namespace velmora
