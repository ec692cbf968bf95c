// The file commands on a script opened and stopped in a real host: Save with its backup,
// Save falling back to Save as, Close, Export to RTF, printing to a PDF file; and the File
// menu and Edit bar as the user sees them.

#include "OpenRunFixture.h"
#include "ui/editor/editorprinter.h"

#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QToolBar>

namespace {

class FileCommandsTest : public OpenRunFixture {
protected:
    // Opens a script through Open File and waits for the stop.
    void openStopped(const QString& name, const QByteArray& text)
    {
        path = writeTestFile(name, text);
        openFile(path);
        ASSERT_TRUE(waitFor([&] { return stopped() && activeFrame(); })) << output().toStdString();
    }
    void typeAtStart(const QString& text)
    {
        TSyntaxMemo* editor = activeFrame()->ScriptText;
        editor->setFocus();
        editor->setCursorPosition(0, 0);
        QTest::keyClicks(editor, text);
    }
    QString path;
};

TEST_F(FileCommandsTest, SaveKeepsABackupAndFallsBackToSaveAs)
{
    const QByteArray original = "Dim a\na = 1\nWScript.Echo a\n";
    openStopped(QStringLiteral("save.vbs"), original);
    QAction* save = run->action(QStringLiteral("SaveAction"));
    EXPECT_FALSE(save->isEnabled()) << "nothing changed yet";

    typeAtStart(QStringLiteral("' edited "));
    ASSERT_TRUE(waitFor([&] { return save->isEnabled(); }));
    QTest::keyClick(activeFrame()->ScriptText, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readFile(path), "' edited " + original);
    EXPECT_EQ(readFile(path + QStringLiteral(".bak")), original);
    ASSERT_TRUE(waitFor([&] { return !save->isEnabled(); })) << "saved text still counts as modified";

    // The file goes away behind the debugger's back: Save asks for a name instead.
    QFile::remove(path);
    QString preset;
    const QString chosen = GuiTestDir() + QStringLiteral("/elsewhere.vbs");
    run->askSaveFileName = [&](const QString& p) {
        preset = p;
        return chosen;
    };
    typeAtStart(QStringLiteral("' again "));
    ASSERT_TRUE(waitFor([&] { return save->isEnabled(); }));
    save->trigger();
    EXPECT_TRUE(preset.endsWith(QStringLiteral("save.vbs"))) << preset.toStdString();
    EXPECT_EQ(readFile(chosen), "' again ' edited " + original);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();

    // An unwritable target is reported, not lost silently.
    run->askSaveFileName = [&](const QString&) { return GuiTestDir() + QStringLiteral("/no/such/dir/x.vbs"); };
    run->action(QStringLiteral("SaveAsAction"))->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("x.vbs")));

    // Close (Ctrl+F4) takes the tab away.
    QTest::keyClick(activeFrame()->ScriptText, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(SourceManager->SourceCount(), 0);
    EXPECT_TRUE(waitFor([&] { return !run->action(QStringLiteral("CloseAction"))->isEnabled(); }));
}

TEST_F(FileCommandsTest, ExportToRtfWritesTheColours)
{
    openStopped(QStringLiteral("colours.vbs"), "' a comment\nDim x\nx = \"text\"\n");
    run->askRtfFileName = [] { return GuiTestDir() + QStringLiteral("/exported"); };
    ASSERT_TRUE(waitFor([&] { return run->action(QStringLiteral("ecExportToRtf"))->isEnabled(); }));
    run->action(QStringLiteral("ecExportToRtf"))->trigger();
    const QByteArray rtf = readFile(GuiTestDir() + QStringLiteral("/exported.RTF"));
    ASSERT_TRUE(rtf.startsWith("{\\rtf1")) << rtf.left(40).toStdString();
    // Braces balance, as a reader needs them to.
    int depth = 0;
    for (char c : rtf) {
        depth += c == '{' ? 1 : c == '}' ? -1 : 0;
        ASSERT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
    // A colour table with more than black, and the text refers to its entries.
    const QRegularExpression table(QStringLiteral("\\{\\\\colortbl ?;?((\\\\red\\d+\\\\green\\d+\\\\blue\\d+;)+)\\}"));
    const auto m = table.match(QString::fromLatin1(rtf));
    ASSERT_TRUE(m.hasMatch()) << rtf.left(300).toStdString();
    const int colours = int(m.captured(1).count(u';'));
    EXPECT_GE(colours, 2);
    QSet<QString> distinct;
    for (const QString& entry : m.captured(1).split(u';', Qt::SkipEmptyParts))
        distinct << entry;
    EXPECT_GE(distinct.size(), 2) << "all the text in one colour";
    const QRegularExpression use(QStringLiteral("\\\\cf(\\d+)"));
    int uses = 0;
    for (auto it = use.globalMatch(QString::fromLatin1(rtf)); it.hasNext();) {
        EXPECT_LE(it.next().captured(1).toInt(), colours);
        ++uses;
    }
    EXPECT_GE(uses, 2);
    EXPECT_TRUE(rtf.contains("text"));

    // A rich-text reader (unrtf, which the build installs) opens it: the words are there and
    // are drawn in more than one colour.
    const QString reader = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    ASSERT_FALSE(reader.isEmpty()) << "the rich-text reader (unrtf) is not installed";
    QProcess unrtf;
    unrtf.start(reader, {QStringLiteral("--html"), GuiTestDir() + QStringLiteral("/exported.RTF")});
    ASSERT_TRUE(unrtf.waitForFinished(30000));
    EXPECT_EQ(unrtf.exitCode(), 0) << unrtf.readAllStandardError().toStdString();
    const QString html = QString::fromUtf8(unrtf.readAllStandardOutput());
    for (const char* word : {"a comment", "Dim", "text"})
        EXPECT_TRUE(html.contains(QLatin1String(word))) << word << " missing from\n" << html.toStdString();
    QSet<QString> shown;
    const QRegularExpression colour(QStringLiteral("color=\"?(#[0-9a-fA-F]{6})"));
    for (auto it = colour.globalMatch(html); it.hasNext();)
        shown << it.next().captured(1).toLower();
    EXPECT_GE(shown.size(), 2) << html.toStdString();
}

TEST_F(FileCommandsTest, PrintsToAPdfFileWithHeaderAndFooter)
{
    openStopped(QStringLiteral("printed.vbs"), "' printed script\nDim total\ntotal = 40 + 2\nWScript.Echo total\n");
    const QString pdf = GuiTestDir() + QStringLiteral("/printed.pdf");
    bool sawPrintDialog = false;
    run->execDialog = [&](QDialog& dialog) {
        // The print dialog's file option: the printout goes to a PDF file.
        if (auto* print = qobject_cast<QPrintDialog*>(&dialog)) {
            sawPrintDialog = true;
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(pdf);
        }
        return true;
    };
    ASSERT_TRUE(waitFor([&] { return run->action(QStringLiteral("ecPrint"))->isEnabled(); }));
    run->action(QStringLiteral("ecPrint"))->trigger();
    ASSERT_TRUE(sawPrintDialog);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    const QByteArray bytes = readFile(pdf);
    ASSERT_TRUE(bytes.startsWith("%PDF")) << "no PDF written";

    QPrinter* printer = run->Printer();
    const QMarginsF margins = printer->pageLayout().margins(QPageLayout::Inch);
    EXPECT_NEAR(margins.left(), 0.5, 0.01);
    EXPECT_NEAR(margins.top(), 0.5, 0.01);
    EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Portrait);

    // The words on the page, read back with the PDF tools the build installs.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdftotext.isEmpty()) << "the PDF tools (poppler-utils) are not installed; the page cannot be read";
    QProcess reader;
    reader.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(reader.waitForFinished(30000));
    const QString text = QString::fromUtf8(reader.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("printed.vbs"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("total = 40 + 2"))) << text.toStdString();

    // The page as a reader shows it: every word has ink where the reader places it, those of
    // the execution line too (its light text must not print white on white). Word boxes come
    // from the reader, so the check holds whatever fonts the machine has.
    QProcess render;
    render.start(QStandardPaths::findExecutable(QStringLiteral("pdftoppm")),
                 {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-gray"), QStringLiteral("-f"),
                  QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf, GuiTestDir() + QStringLiteral("/page")});
    ASSERT_TRUE(render.waitForFinished(30000));
    const QImage page(GuiTestDir() + QStringLiteral("/page-1.pgm"));
    ASSERT_FALSE(page.isNull());
    QProcess boxesReader;
    boxesReader.start(pdftotext, {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                  QStringLiteral("1"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(boxesReader.waitForFinished(30000));
    const QString boxes = QString::fromUtf8(boxesReader.readAllStandardOutput());
    static const QRegularExpression wordBox(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    const double scale = 100.0 / 72.0; // points to pixels at 100 dpi
    QStringList inked, blank;
    for (auto it = wordBox.globalMatch(boxes); it.hasNext();) {
        const auto m = it.next();
        const QRect box(QPoint(int(m.captured(1).toDouble() * scale), int(m.captured(2).toDouble() * scale)),
                        QPoint(int(m.captured(3).toDouble() * scale), int(m.captured(4).toDouble() * scale)));
        bool ink = false;
        for (int y = std::max(0, box.top()); y <= std::min(page.height() - 1, box.bottom()) && !ink; ++y)
            for (int x = std::max(0, box.left()); x <= std::min(page.width() - 1, box.right()) && !ink; ++x)
                ink = qGray(page.pixel(x, y)) < 200;
        (ink ? inked : blank) << m.captured(5);
    }
    EXPECT_TRUE(blank.isEmpty()) << "words without ink: " << blank.join(u' ').toStdString();
    for (const char* word : {"printed", "Dim", "total", "40", "WScript.Echo"})
        EXPECT_TRUE(inked.contains(QString::fromLatin1(word))) << word << " not on the page: " << inked.join(u' ').toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1"))) << text.toStdString();
}

TEST_F(FileCommandsTest, PreviewAndSetUpDialogsShareThePrinter)
{
    openStopped(QStringLiteral("preview.vbs"), "Dim p\np = 1\n");
    QStringList shown;
    run->execDialog = [&](QDialog& dialog) {
        shown << QString::fromLatin1(dialog.metaObject()->className());
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(&dialog)) {
            // What the preview paints: the same printer, the editor's text on a page.
            QPrinter target(QPrinter::HighResolution);
            target.setOutputFormat(QPrinter::PdfFormat);
            target.setOutputFileName(GuiTestDir() + QStringLiteral("/preview.pdf"));
            emit preview->paintRequested(&target);
        }
        if (auto* setup = qobject_cast<QPageSetupDialog*>(&dialog))
            EXPECT_EQ(setup->printer(), run->Printer());
        return true;
    };
    ASSERT_TRUE(waitFor([&] { return run->action(QStringLiteral("ecPreview"))->isEnabled(); }));
    run->action(QStringLiteral("ecPreview"))->trigger();
    run->action(QStringLiteral("ecPageSetup"))->trigger();
    run->action(QStringLiteral("PrintSetupAction"))->trigger();
    EXPECT_EQ(shown, QStringList({"QPrintPreviewDialog", "QPageSetupDialog", "QPrintDialog"}));
    EXPECT_TRUE(readFile(GuiTestDir() + QStringLiteral("/preview.pdf")).startsWith("%PDF"));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(FileCommandsTest, FileMenuAndEditBarInTheirOrder)
{
    QMenu* file = window->menuBar()->findChild<QMenu*>(QStringLiteral("FileMenu"));
    ASSERT_NE(file, nullptr);
    QStringList items;
    for (QAction* a : file->actions())
        items << (a->isSeparator() ? QStringLiteral("/") : a->text());
    // "Open in Node.js..." joins the commands that open a script.
    const QStringList expected{"Open URL...", "Open File...", "Open in Node.js...", "Reopen File", "/", "S&ave as ...", "Close", "/",
                               "Export to &RTF", "/", "&Page Setup ...", "Print Setup...", "Preview...", "&Print", "/",
                               "E&xit"};
    EXPECT_EQ(items, expected);
    EXPECT_EQ(run->action(QStringLiteral("CloseAction"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F4));
    EXPECT_EQ(run->action(QStringLiteral("SaveAction"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));

    QToolBar* edit = window->findChild<QToolBar*>(QStringLiteral("EditBar"));
    ASSERT_NE(edit, nullptr);
    ASSERT_GE(edit->actions().size(), 3);
    EXPECT_EQ(edit->actions().at(0)->text(), QStringLiteral("&Save"));
    EXPECT_TRUE(edit->actions().at(1)->isSeparator());

    // Without a source the commands that need one are off; Open File stays on.
    EXPECT_FALSE(run->action(QStringLiteral("SaveAsAction"))->isEnabled());
    EXPECT_FALSE(run->action(QStringLiteral("ecPrint"))->isEnabled());
    EXPECT_TRUE(run->action(QStringLiteral("OpenAndRunAction"))->isEnabled());
}

} // namespace
