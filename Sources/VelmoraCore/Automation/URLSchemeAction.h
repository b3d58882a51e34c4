#pragma once

#include <QString>
#include <QUrl>

namespace velmora {

// What an incoming velmora:// or dantrel:// link asks the program to do.
class URLSchemeAction {
public:
    enum class Kind {
        // Switch the active mode to the one named modeName().
        mode,
        // Transcribe the local file fileURL().
        transcribeFile,
        record,
        stop,
        // Anything refused or not allowed.
        unknown,
    };

    static URLSchemeAction mode(QString name);
    static URLSchemeAction transcribeFile(QUrl file);
    static URLSchemeAction record();
    static URLSchemeAction stop();
    static URLSchemeAction unknown();

    Kind kind() const { return kind_; }
    // Empty unless the kind is mode.
    const QString& modeName() const { return modeName_; }
    // Empty unless the kind is transcribeFile.
    const QUrl& fileURL() const { return fileURL_; }

    bool operator==(const URLSchemeAction&) const = default;

private:
    URLSchemeAction(Kind kind, QString modeName, QUrl fileURL)
        : kind_(kind), modeName_(std::move(modeName)), fileURL_(std::move(fileURL)) {}

    Kind kind_;
    QString modeName_;
    QUrl fileURL_;
};

} // namespace velmora
