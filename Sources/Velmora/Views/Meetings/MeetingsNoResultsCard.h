#pragma once

#include "Velmora/Design/VLCard.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>

#include <functional>

class QPushButton;

namespace velmora {

class VLLabel;

// Shown when the search matches no meeting: "No meetings match "<query>""
// and a button that clears the search.
class MeetingsNoResultsCard : public VLCard {
    Q_OBJECT

public:
    MeetingsNoResultsCard(std::function<void()> onClearSearch, ContinuousClock& clock,
                          QWidget* parent = nullptr);

    void setQuery(const QString& query);
    QString message() const;
    QPushButton& clearButton() const { return *clearButton_; }

private:
    VLLabel* message_;
    QPushButton* clearButton_;
};

} // namespace velmora
