#pragma once

#include <QWidget>

class QPushButton;

namespace velmora {

class AppState;
class ModeManager;
class VLTruncatedText;

// "Smart mode would produce": what the Smart mode made of the last plain
// dictation (at most 10 lines, selectable), with "Try Smart Mode" (Smart
// becomes the active mode and previews end) and a dismiss button (previews
// end).
class HomeSmartPreviewCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int previewLineLimit = 10;

    HomeSmartPreviewCard(AppState& appState, ModeManager& modes, QWidget* parent = nullptr);

    void setPreview(const QString& preview);

    const VLTruncatedText& preview() const { return *preview_; }
    QPushButton& dismissButton() const { return *dismiss_; }
    QPushButton& trySmartModeButton() const { return *trySmart_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VLTruncatedText* preview_;
    QPushButton* dismiss_;
    QPushButton* trySmart_;
};

} // namespace velmora
