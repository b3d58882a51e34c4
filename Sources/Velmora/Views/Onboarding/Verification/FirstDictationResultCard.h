#pragma once

#include <QWidget>

namespace velmora {

class VLTruncatedText;

// The text of the passed test dictation under "Latest result": shown as
// transcribed, cut after four lines, selectable.
class FirstDictationResultCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int lineLimit = 4;

    explicit FirstDictationResultCard(QWidget* parent = nullptr);

    void setPreview(const QString& preview);
    VLTruncatedText& preview() const { return *preview_; }

private:
    VLTruncatedText* preview_;
};

} // namespace velmora
