#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Text/CustomReplacementsStore.h"

#include <QList>
#include <QWidget>

#include <memory>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace velmora {

class AutoVocabularyLearner;
class UserDefaultsStore;
class VLLabel;

// The user's custom replacements (heard text to replacement text) with an
// add row and a delete button per entry, and above them the corrections
// the vocabulary learner has seen but not adopted yet, each of which can be
// kept or dismissed. The list is read from the settings when the editor is
// made, after each add and after each Keep; every write starts from what
// is stored at that moment, so entries the learner adopts meanwhile are
// kept. Nothing is trimmed: heard texts are stored exactly as typed.
class VocabularyEditor : public QWidget {
    Q_OBJECT

public:
    static constexpr double cardRadius = 10;
    static constexpr double cardOpacity = 0.5;

    VocabularyEditor(std::shared_ptr<UserDefaultsStore> defaults, AutoVocabularyLearner& learner,
                     ContinuousClock& clock, QWidget* parent = nullptr);
    ~VocabularyEditor() override;

    // The list on screen, sorted by heard text.
    const QList<CustomReplacementsStore::Entry>& replacements() const { return replacements_; }

    QLineEdit& heardField() const { return *heard_; }
    QLineEdit& replacementField() const { return *replacement_; }
    QPushButton& addButton() const { return *add_; }
    // The review part: heading, one card per pending correction and the
    // divider under them; hidden while nothing is pending.
    QWidget& corrections() const { return *corrections_; }
    QWidget& replacementList() const { return *list_; }

    // Stores the two fields' pair, when both are filled, then clears them
    // and puts the focus back on the heard field.
    void addCurrentReplacement();

private:
    QWidget* buildCorrections();
    QWidget* buildList();
    QWidget* buildAddRow();
    void connectControls();

    void loadReplacements();
    void removeReplacement(const QString& heard);
    void rebuildCards();
    void rebuildRows();
    void updateAddButton();

    const std::shared_ptr<UserDefaultsStore> defaults_;
    AutoVocabularyLearner& learner_;
    ContinuousClock& clock_;
    QList<CustomReplacementsStore::Entry> replacements_;

    QWidget* corrections_ = nullptr;
    QVBoxLayout* cards_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QLineEdit* heard_ = nullptr;
    QLineEdit* replacement_ = nullptr;
    QPushButton* add_ = nullptr;
};

} // namespace velmora
