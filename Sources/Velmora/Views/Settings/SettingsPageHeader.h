#pragma once

#include <QString>
#include <QWidget>

namespace velmora {

class VLHeadingLabel;
class VLIconTile;
class VLLabel;

// The head of a settings page: the page's symbol on a 34 × 34 tile of the
// brand colour beside its title and a subtitle line, with 12 below.
class SettingsPageHeader : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 12;
    static constexpr int bottomSpace = 12;
    static constexpr int lineSpacing = 2;

    SettingsPageHeader(const QString& title, const QString& subtitle, const QString& icon,
                       QWidget* parent = nullptr);

    VLIconTile& iconTile() const { return *tile_; }
    VLHeadingLabel& titleLabel() const { return *title_; }
    VLLabel& subtitleLabel() const { return *subtitle_; }

private:
    VLIconTile* tile_;
    VLHeadingLabel* title_;
    VLLabel* subtitle_;
};

} // namespace velmora
