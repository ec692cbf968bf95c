/*
 * Prints a QsciScintilla editor with a title header and a page-number footer. `PrintEditor` sets
 * up three scoped guards that change the editor for the printout: number margins at zero width,
 * line-colour indicators hidden, and the hidden-end style made visible. `printRange` then lays the
 * text out, calling `formatPage` once per page. When `PrintEditor` returns, the guards are
 * destroyed in reverse order and the editor goes back to its screen settings.
 */
#include "ui/editor/editorprinter.h"

#include "ui/editor/gutterglyphs.h"
#include "ui/editor/synlexeradapter.h"
#include "ui/editor/syntaxmemo.h"

#include <Qsci/qsciscintilla.h>
#include <QPainter>

namespace {

QFont headerFont()
{
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

// Scintilla prints a visible line-number margin; the printout goes without it.
class HiddenLineNumbers {
public:
    explicit HiddenLineNumbers(QsciScintilla* editor) : editor_(editor)
    {
        // Saves the width of each of the first five margins, but zeroes only the number margins;
        // the destructor writes all five back.
        for (int m = 0; m < kMargins; ++m) {
            widths_[m] = editor->marginWidth(m);
            if (editor->marginType(m) == QsciScintilla::NumberMargin)
                editor->setMarginWidth(m, 0);
        }
    }
    ~HiddenLineNumbers()
    {
        for (int m = 0; m < kMargins; ++m)
            editor_->setMarginWidth(m, widths_[m]);
    }

private:
    static constexpr int kMargins = 5;
    QsciScintilla* editor_;
    int widths_[kMargins] = {};
};

// The printout has no marker backgrounds, so the light text that stands on them (the
// execution line, breakpoints) would print white on white: it prints in the styles' colours.
class PlainLineColours {
public:
    explicit PlainLineColours(QsciScintilla* editor) : editor_(editor)
    {
        // Every line-colour indicator, from FirstLineColourIndicator through lcCount-1 above it,
        // is hidden; the destructor redefines each as a TextColorIndicator rather than restoring
        // its prior style.
        for (int c = 0; c < lcCount; ++c)
            editor->SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, TSyntaxMemo::FirstLineColourIndicator + c,
                                  QsciScintillaBase::INDIC_HIDDEN);
    }
    ~PlainLineColours()
    {
        for (int c = 0; c < lcCount; ++c)
            editor_->indicatorDefine(QsciScintilla::TextColorIndicator, TSyntaxMemo::FirstLineColourIndicator + c);
    }

private:
    QsciScintilla* editor_;
};

// The screen hides the end of a very long line; paper shows the text as it is.
class ShownLongLines {
public:
    explicit ShownLongLines(QsciScintilla* editor) : editor_(editor)
    {
        // Remembers whether the cut style was hidden, so the destructor hides again only what this
        // guard showed.
        hidden_ = editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETVISIBLE, TSynLexerAdapter::CutStyle) == 0;
        if (hidden_)
            editor->SendScintilla(QsciScintillaBase::SCI_STYLESETVISIBLE, TSynLexerAdapter::CutStyle, 1L);
    }
    ~ShownLongLines()
    {
        if (hidden_)
            editor_->SendScintilla(QsciScintillaBase::SCI_STYLESETVISIBLE, TSynLexerAdapter::CutStyle, 0L);
    }

private:
    QsciScintilla* editor_;
    bool hidden_ = false;
};

} // namespace

TEditorPrinter::TEditorPrinter() : QsciPrinter(QPrinter::HighResolution)
{
    setPageOrientation(QPageLayout::Portrait);
    setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);
    setWrapMode(QsciScintilla::WrapWord);
    // A magnification of 0 adds nothing to the font sizes, so the printout uses the editor's own
    // sizes.
    setMagnification(0);
}

bool TEditorPrinter::PrintEditor(QsciScintilla* editor, const QString& title)
{
    QPainter painter;
    // False when the painter cannot start on this printer; otherwise the result of ending the
    // painter.
    if (!painter.begin(this))
        return false;
    PrintEditor(editor, title, painter);
    return painter.end();
}

void TEditorPrinter::PrintEditor(QsciScintilla* editor, const QString& title, QPainter& painter)
{
    title_ = title;
    // Declaration order fixes the restore order: the guards undo their changes in reverse once
    // printRange has finished.
    HiddenLineNumbers hide(editor);
    PlainLineColours plain(editor);
    ShownLongLines whole(editor);
    // Colours and backgrounds as the styles have them.
    editor->SendScintilla(QsciScintillaBase::SCI_SETPRINTCOLOURMODE, QsciScintillaBase::SC_PRINT_NORMAL);
    printRange(editor, painter);
}

void TEditorPrinter::formatPage(QPainter& painter, bool drawing, QRect& area, int pagenr)
{
    painter.save();
    painter.setFont(headerFont());
    const QFontMetrics metrics(painter.font(), painter.device());
    // The reserved band is two text lines high. With a line height of 20, an area spanning 100 to
    // 1000 shrinks to 140 to 960.
    const int band = metrics.height() * 2;
    if (drawing) {
        painter.setPen(Qt::black);
        const QRect header(area.left(), area.top(), area.width(), metrics.height());
        painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, title_);
        // The rule sits a quarter of a line below the header text.
        painter.drawLine(area.left(), area.top() + metrics.height() + metrics.height() / 4, area.right(),
                         area.top() + metrics.height() + metrics.height() / 4);
        const QRect footer(area.left(), area.bottom() - metrics.height(), area.width(), metrics.height());
        painter.drawText(footer, Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Page %1").arg(pagenr));
    }
    painter.restore();
    // The area shrinks even when drawing is false, so page breaks match those of the drawn pages.
    area.setTop(area.top() + band);
    area.setBottom(area.bottom() - band);
}
