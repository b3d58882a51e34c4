#pragma once

#include "SpeechSectionEnvironment.h"

#include <QWidget>

namespace velmora {

class SSection;
class SettingsSegmentedRow;

// The default output format: plain text, Markdown or bullet points, stored
// under "outputFormat" ("plain" while absent). A stored format other than
// the three shows no segment chosen and is kept.
class TranscriptionOutputFormatSection : public QWidget {
    Q_OBJECT

public:
    explicit TranscriptionOutputFormatSection(SpeechSectionEnvironment environment,
                                              QWidget* parent = nullptr);

    SSection& section() const { return *section_; }
    SettingsSegmentedRow& formatRow() const { return *row_; }

private:
    const SpeechSectionEnvironment environment_;
    SSection* section_;
    SettingsSegmentedRow* row_;
};

} // namespace velmora
