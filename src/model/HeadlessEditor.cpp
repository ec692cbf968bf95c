#include "model/HeadlessEditor.h"

#include "util/exception.h"
#include "util/scripttext.h"

#include <QFile>
#include <QSaveFile>
#include <QRegularExpression>

namespace {

ORVAL_DECLARE_EXCEPTION(EHeadlessEditorError, Exception);

QStringList SplitLines(const QString& text)
{
    // "\r\n", "\n" and a lone "\r" all end a line, as in an editor; a final line break does
    // not start another line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(breaks);
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    if (text.isEmpty())
        lines.clear();
    return lines;
}

}  // namespace

THeadlessEditor::THeadlessEditor(TDebuggerSource* source)
    : m_source(source)
{
}

void THeadlessEditor::SetText(const QString& text)
{
    m_lines = SplitLines(text);
    m_modified = false;
    m_caretLine = 0;
    m_caretColumn = 0;
}

bool THeadlessEditor::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The host decodes script files by the same rule: what is shown is what runs.
    SetText(DecodeScriptText(file.readAll()));
    return true;
}

void THeadlessEditor::SaveToFile(const QString& fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EHeadlessEditorError(QStringLiteral("Cannot create file \"%1\".").arg(fileName));
    QByteArray bytes;
    for (const QString& line : m_lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    file.write(bytes);
    if (!file.commit())
        throw EHeadlessEditorError(QStringLiteral("Cannot write file \"%1\".").arg(fileName));
    m_modified = false;
}

void THeadlessEditor::GotoLine(int line)
{
    if (line < 0)
        return;
    m_caretLine = line;
    m_caretColumn = 0;
    m_topLine = line;
}

QString THeadlessEditor::GetExpressionAtCursor() const
{
    if (m_caretLine < 0 || m_caretLine >= m_lines.size())
        return QString();
    const QString& line = m_lines[m_caretLine];
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.'; };
    qsizetype start = qMin<qsizetype>(m_caretColumn, line.size());
    qsizetype end = start;
    while (start > 0 && isWordChar(line[start - 1]))
        --start;
    while (end < line.size() && isWordChar(line[end]))
        ++end;
    return line.mid(start, end - start);
}

QStringList THeadlessEditor::LexerNames() const
{
    // The names the real editor offers for the script languages, so that a source chooses
    // the same lexer here as there.
    return {QStringLiteral("VB script"), QStringLiteral("Java Script"),
            QStringLiteral("HTML documents"), QStringLiteral("HTML with scripts")};
}

void THeadlessEditor::SetCaret(int line, int column)
{
    m_caretLine = line;
    m_caretColumn = column;
}

void THeadlessEditor::EditLine(int line, const QString& text)
{
    if (line < 0 || line >= m_lines.size())
        return;
    m_lines[line] = text;
    m_modified = true;
}
