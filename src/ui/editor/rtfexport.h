#pragma once
// "Export to RTF...": the editor component has no exporter, so the styled text is written as
// RTF here: one colour table from the styles in use, bold and italic as the styles say,
// non-ASCII characters as \u escapes.

#include <QByteArray>

class QsciScintilla;

QByteArray ExportToRtf(QsciScintilla *editor);
