#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace velmora::test {

// The export files the renderers must reproduce byte for byte, kept beside
// the tests in Golden/.
inline QByteArray exportGoldenBytes(const QString& name) {
    QFile file(
        QStringLiteral(DANTREL_SOURCE_DIR "/Tests/VelmoraCoreTests/Library/Exports/Golden/") +
        name);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing golden file " << name.toStdString();
        return {};
    }
    return file.readAll();
}

// Compares rendered bytes with a golden file; on a difference the rendered
// bytes are left in the temporary folder, to diff against the golden file.
inline void expectMatchesExportGolden(const QByteArray& rendered, const QString& name) {
    const QByteArray golden = exportGoldenBytes(name);
    if (rendered == golden) {
        return;
    }
    const QString renderedPath = QDir::temp().filePath(QStringLiteral("rendered-") + name);
    QFile out(renderedPath);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(rendered);
    }
    ADD_FAILURE() << name.toStdString() << " differs from its golden file; rendered bytes in "
                  << renderedPath.toStdString() << "\n--- golden\n"
                  << golden.toStdString() << "\n--- rendered\n"
                  << rendered.toStdString();
}

} // namespace velmora::test
