#pragma once

#include "SpeechSectionEnvironment.h"

#include <QWidget>

namespace velmora {

class AutoVocabularyLearner;
class SSection;
class SToggle;
class VocabularyEditor;

// The "Vocabulary" section: the switch that lets the vocabulary learner
// learn from edits of library transcripts ("autoLearnVocabulary", off
// while absent) and the vocabulary editor.
class VocabularySettingsSection : public QWidget {
    Q_OBJECT

public:
    // `learner` must be handed in.
    explicit VocabularySettingsSection(SpeechSectionEnvironment environment,
                                       AutoVocabularyLearner* learner = nullptr,
                                       QWidget* parent = nullptr);

    SSection& section() const { return *section_; }
    SToggle& autoLearnToggle() const { return *autoLearn_; }
    VocabularyEditor& editor() const { return *editor_; }

private:
    const SpeechSectionEnvironment environment_;
    SSection* section_;
    SToggle* autoLearn_;
    VocabularyEditor* editor_;
};

} // namespace velmora
