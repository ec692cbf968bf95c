#pragma once
// The printer of the source editors: half-inch margins, portrait, word-wrapped, the styles'
// colours, a header with the document's name and a footer with the page number, without the
// line-number margin.

#include <Qsci/qsciprinter.h>

class QsciScintilla;

class TEditorPrinter : public QsciPrinter {
public:
    TEditorPrinter();

    // Prints the whole text of the editor under the given title; returns false when the
    // printer could not start (an unwritable file, for example).
    bool PrintEditor(QsciScintilla* editor, const QString& title);
    // Prints onto a painter that is already open (the preview's).
    void PrintEditor(QsciScintilla* editor, const QString& title, QPainter& painter);

    void formatPage(QPainter& painter, bool drawing, QRect& area, int pagenr) override;

private:
    QString title_;
};
