#pragma once

#include "Velmora/Design/VLInteractiveButton.h"

#include <QString>

namespace velmora {

// The button of a shortcut field: the chord in a monospaced caption on a
// rounded plate, a raised surface normally and a faint accent while the
// field records, when it reads "Press a key...". Pressing it is the page's
// business.
class ShortcutKeyButton : public VLInteractiveButton {
    Q_OBJECT

public:
    static inline const QString recordingText = QStringLiteral("Press a key...");
    static constexpr int horizontalPadding = 12;
    static constexpr int verticalPadding = 4;
    static constexpr double cornerRadius = 6;
    static constexpr double recordingOpacity = 0.12;

    explicit ShortcutKeyButton(QWidget* parent, ContinuousClock& clock);

    // The chord shown while not recording.
    void setChordText(const QString& chord);
    const QString& chordText() const { return chordText_; }
    void setRecording(bool recording);
    bool isRecording() const { return recording_; }

    // What the button reads now.
    QString label() const { return recording_ ? recordingText : chordText_; }
    QColor backgroundColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter& painter) override;

private:
    void labelChanged();

    QString chordText_;
    bool recording_ = false;
};

} // namespace velmora
