#pragma once

#include "Velmora/Design/VLCard.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>

namespace velmora {

// Shown instead of live capture by a build whose channel cannot record
// system audio: meetings come in as imported recordings. No controls.
class MeetingsAppStoreImportGuidanceCard : public VLCard {
    Q_OBJECT

public:
    static inline const QString title = QStringLiteral("Import-first meetings");
    static QString body();

    explicit MeetingsAppStoreImportGuidanceCard(ContinuousClock& clock, QWidget* parent = nullptr);
};

} // namespace velmora
