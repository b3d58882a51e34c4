#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QVBoxLayout;
class QWidget;

// Small pieces the views of the modes page share.
namespace velmora {

// The name of the transcription language with exactly this code ("auto"
// gives "Auto-detect"); a code outside the catalogue comes back unchanged.
QString modeEditorLanguageDisplayName(const QString& code);

// The icon a mode's symbol name stands for, drawn at `size` in `color`: the
// design system's symbol of that name, else the icon theme's icon of that
// name (in its own colours), else a null icon, for which callers leave the
// place empty. Users type these names, so any text is taken and nothing
// asserts; a name holding a path separator is never read as a file.
QIcon modeSymbolIcon(const QString& name, const QColor& color, int size);

// Makes `page` the column of a mode's detail, as tall as what it holds (the
// settings page around it scrolls): the dark background under everything,
// content 32 in from every edge (64 at the bottom), blocks 24 apart. Returns the column to
// fill; the caller ends it with a stretch, so the blocks sit at the top.
QVBoxLayout& buildModeDetailColumn(QWidget& page);

} // namespace velmora
