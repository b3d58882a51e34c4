#pragma once

#include <QWidget>

#include <functional>

namespace velmora {

// The title of the Transcripts workspace and its import button.
class HistoryWorkspaceHeader : public QWidget {
    Q_OBJECT

public:
    explicit HistoryWorkspaceHeader(std::function<void()> onImportRecording,
                                    QWidget* parent = nullptr);
};

} // namespace velmora
