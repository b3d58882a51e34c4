#pragma once

#include "SpeechSectionEnvironment.h"

#include <QList>
#include <QWidget>

namespace velmora {

class SSection;
class SToggle;

// The three clean-up steps applied to raw transcripts before any AI
// enhancement: filler-word removal (off while absent), sentence
// capitalisation and punctuation (both on while absent).
class TranscriptionTextProcessingSection : public QWidget {
    Q_OBJECT

public:
    explicit TranscriptionTextProcessingSection(SpeechSectionEnvironment environment,
                                                QWidget* parent = nullptr);

    SSection& section() const { return *section_; }
    // In order: filler removal, capitalisation, punctuation.
    const QList<SToggle*>& toggles() const { return toggles_; }

private:
    const SpeechSectionEnvironment environment_;
    SSection* section_;
    QList<SToggle*> toggles_;
};

} // namespace velmora
