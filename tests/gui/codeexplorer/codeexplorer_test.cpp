// The code explorer bound to an editor frame: what it lists for a VBScript and a JScript
// text, sorting on and off, Locate Code and double-click, caret synchronisation, and
// rebuilding after the text or the lexer changes.

#include "GuiWait.h"
#include "ui/editor/ecsyntaxmemoframe.h"
#include "ui/editor/syntaxmemo.h"
#include "ui/editor/syntaxtreeview.h"
#include "ui/windows/frmCodeExplorer.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print QString values, found by argument-dependent lookup, as quoted text in failure
// messages, including each element of a compared QStringList.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const char* const kVBScript =
    "Dim zeta\n"               // 0
    "Function Twice(n)\n"      // 1
    "  Twice = n * 2\n"        // 2
    "End Function\n"           // 3
    "Sub Main\n"               // 4
    "  Dim local\n"            // 5
    "  Beta\n"                 // 6
    "End Sub\n"                // 7
    "Sub Beta\n"               // 8
    "  zeta = 1\n"             // 9
    "End Sub\n"                // 10
    "Sub alpha\n"              // 11
    "End Sub\n";               // 12

const char* const kJScript =
    "function outer(a) {\n"                 // 0
    "  function inner() { return a; }\n"    // 1
    "  return inner();\n"                   // 2
    "}\n"                                   // 3
    "var x = 1;\n"                          // 4
    "function last() {\n"                   // 5
    "  if (x) { x = 2; }\n"                 // 6
    "}\n";                                  // 7

class CodeExplorerTest : public ::testing::Test {
protected:
    // The explorer and the frame share one shown host window so that item rectangles and mouse
    // clicks are real; both are children of host and are deleted with it.
    void SetUp() override
    {
        host = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(host.get());
        frame = new TECSyntaxMemoFrame(host.get());
        explorer = new TfrmCodeExplorer(host.get());
        layout->addWidget(explorer);
        layout->addWidget(frame);
        host->resize(900, 600);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        tree = explorer->SyntaxTree;
    }

    // The lexer is set before the text so the text is analysed with it; UpdateActions is called
    // after binding so Locate Code reflects the newly bound editor.
    void load(const char* text, const char* lexer)
    {
        frame->SetLexerByName(QString::fromLatin1(lexer));
        frame->SetText(QString::fromLatin1(text));
        tree->SetSyntaxMemo(frame->ScriptText);
        explorer->UpdateActions();
    }

    static QStringList texts(QTreeWidgetItem* parent)
    {
        QStringList r;
        for (int i = 0; i < parent->childCount(); ++i)
            r << parent->child(i)->text(0);
        return r;
    }
    // Empty when nothing is current, so the polling lambdas can compare without a null check.
    QString current() { return tree->currentItem() ? tree->currentItem()->text(0) : QString(); }
    QStringList top() { return texts(tree->invisibleRootItem()); }
    // First top-level entry with exactly that caption, or null.
    QTreeWidgetItem* topItem(const QString& text)
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == text)
                return tree->topLevelItem(i);
        return nullptr;
    }
    bool hasImage(QTreeWidgetItem* item, int image)
    {
        // Compares cache keys, which match only when the item's icon comes from the same entry of
        // the shared image list.
        return item && item->icon(0).cacheKey() == TSyntaxTreeView::Images().at(image).cacheKey();
    }

    std::unique_ptr<QWidget> host;
    TECSyntaxMemoFrame* frame = nullptr;
    TfrmCodeExplorer* explorer = nullptr;
    TSyntaxTreeView* tree = nullptr;
};

TEST_F(CodeExplorerTest, WithoutAnEditorTheTreeIsEmptyAndLocateIsOff)
{
    EXPECT_EQ(explorer->windowTitle(), QStringLiteral("Code Explorer"));
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_FALSE(explorer->LocateCodeAction->isEnabled());
    EXPECT_EQ(tree->indentation(), 19);
    EXPECT_FALSE(explorer->ecToggleSyntTreeSync1->isChecked());
    // With no editor bound the tree is empty, and separators appear in the expected menu as "-".
    QStringList menu;
    for (QAction* a : explorer->PopupMenu1->actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(menu, (QStringList{"Full Collapse", "Full Expand", "-", "Locate Code", "-", "Synchronize Tree",
                                 "SortedTreeAction"}));
}

TEST_F(CodeExplorerTest, VBScriptSubsAndDimsSortingAndLocate)
{
    load(kVBScript, "VB script");
    EXPECT_TRUE(explorer->LocateCodeAction->isEnabled());
    // Subs and Dims only: the Function is not an entry.
    ASSERT_EQ(top(), (QStringList{"Variables", "Sub Main", "Sub Beta", "Sub alpha"}));
    EXPECT_TRUE(hasImage(topItem("Variables"), 0));
    EXPECT_EQ(texts(topItem("Variables")), QStringList{"Dim zeta"});
    EXPECT_TRUE(hasImage(topItem("Variables")->child(0), 4));
    EXPECT_TRUE(hasImage(topItem("Sub Main"), 5));
    EXPECT_TRUE(topItem("Sub Main")->font(0).bold());   // styled as a reserved word
    ASSERT_EQ(texts(topItem("Sub Main")), QStringList{"Variables"});
    EXPECT_EQ(texts(topItem("Sub Main")->child(0)), QStringList{"Dim local"});

    // Sorting on: alphabetical ignoring case; off: the order of the source again.
    explorer->SortedTreeAction->trigger();
    EXPECT_TRUE(explorer->SortedTreeAction->isChecked());
    // Sorting ignores case: by code point the capitals would put Sub Beta and Sub Main before Sub
    // alpha, but here alpha comes first and Variables last.
    EXPECT_EQ(top(), (QStringList{"Sub alpha", "Sub Beta", "Sub Main", "Variables"}));
    explorer->SortedTreeAction->trigger();
    EXPECT_EQ(top(), (QStringList{"Variables", "Sub Main", "Sub Beta", "Sub alpha"}));

    // Locate Code puts the caret on the entry's code.
    tree->setCurrentItem(topItem("Sub Beta"));
    explorer->LocateCodeAction->trigger();
    EXPECT_EQ(frame->CaretLine(), 8);
    EXPECT_TRUE(frame->ScriptText->hasFocus() || !QApplication::focusWidget());
    // A double-click does the same.
    QTreeWidgetItem* alpha = topItem("Sub alpha");
    // Scrolled into view first so the centre of its rectangle lies inside the viewport; the plain
    // click makes alpha current before the double-click.
    tree->scrollToItem(alpha);
    const QPoint at = tree->visualItemRect(alpha).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(frame->CaretLine(), 11);
}

TEST_F(CodeExplorerTest, FollowsTheCaretAndTheTextWhenAsked)
{
    load(kVBScript, "VB script");
    explorer->ecToggleSyntTreeSync1->trigger();
    ASSERT_TRUE(explorer->ecToggleSyntTreeSync1->isChecked());
    frame->ScriptText->setCursorPosition(9, 3);
    EXPECT_TRUE(waitFor([&] { return current() == QStringLiteral("Sub Beta"); })) << current().toStdString();
    frame->ScriptText->setCursorPosition(5, 6);
    EXPECT_TRUE(waitFor([&] { return current() == QStringLiteral("Dim local"); })) << current().toStdString();
    // Switched off, the selection stays where it is while the caret moves on.
    explorer->ecToggleSyntTreeSync1->trigger();
    frame->ScriptText->setCursorPosition(9, 3);
    // Waits until the caret really moved, then gives a late sync 50 ms to show itself before the
    // selection is checked.
    EXPECT_TRUE(waitFor([&] { return frame->ScriptText->CaretLine() == 9; }));
    QTest::qWait(50);
    EXPECT_EQ(current(), QStringLiteral("Dim local"));

    // An entry the user collapsed stays collapsed when the text changes; sorting stays on.
    topItem("Sub Main")->setExpanded(false);
    explorer->SortedTreeAction->trigger();
    frame->ScriptText->append(QStringLiteral("Sub Gamma\nEnd Sub\n"));
    // Variables plus four subs makes five top-level entries once the rebuild has run.
    ASSERT_TRUE(waitFor([&] { return tree->topLevelItemCount() == 5; })) << top().join(u',').toStdString();
    EXPECT_EQ(top(), (QStringList{"Sub alpha", "Sub Beta", "Sub Gamma", "Sub Main", "Variables"}));
    EXPECT_FALSE(topItem("Sub Main")->isExpanded());
    // Variables was never collapsed, so an entry the user left alone keeps its expanded state
    // across the rebuild.
    EXPECT_TRUE(topItem("Variables")->isExpanded());

    explorer->FullCollapseAction->trigger();
    EXPECT_FALSE(topItem("Variables")->isExpanded());
    explorer->FullExpandAction->trigger();
    EXPECT_TRUE(topItem("Sub Main")->isExpanded());

    // Plain text has no outline.
    frame->SetLexerByName(QStringLiteral("Plain Text"));
    // The rebuild after a lexer change is also deferred, so the empty tree is awaited.
    ASSERT_TRUE(waitFor([&] { return tree->topLevelItemCount() == 0; }));
}

TEST_F(CodeExplorerTest, JScriptFunctionsNestAndSort)
{
    load(kJScript, "Java Script");
    // var x is not an entry, and the nested inner appears only under outer.
    ASSERT_EQ(top(), (QStringList{"function outer", "function last"}));
    EXPECT_EQ(texts(topItem("function outer")), QStringList{"function inner"});
    EXPECT_TRUE(texts(topItem("function last")).isEmpty());

    explorer->SortedTreeAction->trigger();
    EXPECT_EQ(top(), (QStringList{"function last", "function outer"}));
    explorer->SortedTreeAction->trigger();
    EXPECT_EQ(top(), (QStringList{"function outer", "function last"}));

    tree->setCurrentItem(topItem("function outer")->child(0));
    explorer->LocateCodeAction->trigger();
    EXPECT_EQ(frame->CaretLine(), 1);
    // Column 2 is where function starts after inner's two-space indent.
    EXPECT_EQ(frame->ScriptText->CaretColumn(), 2);

    // The caret inside last's if-block belongs to last, not to outer.
    explorer->ecToggleSyntTreeSync1->trigger();
    frame->ScriptText->setCursorPosition(6, 12);
    EXPECT_TRUE(waitFor([&] { return current() == QStringLiteral("function last"); })) << current().toStdString();

    // Unbound, the tree empties and Locate is off.
    tree->SetSyntaxMemo(nullptr);
    explorer->UpdateActions();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_FALSE(explorer->LocateCodeAction->isEnabled());
}

TEST_F(CodeExplorerTest, AnEditorThatGoesAwayLeavesAnEmptyTree)
{
    load(kVBScript, "VB script");
    ASSERT_GT(tree->topLevelItemCount(), 0);
    frame->ScriptText->append(QStringLiteral("Sub Pending\nEnd Sub\n"));   // a rebuild is due
    // Deleting the frame must unbind the tree at once; the pointer is cleared so nothing later
    // uses it.
    delete frame;
    frame = nullptr;
    EXPECT_EQ(tree->SyntaxMemo(), nullptr);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_FALSE(explorer->LocateCodeAction->isEnabled());
    QTest::qWait(400);   // past the rebuild delay: nothing may touch the dead editor
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

TEST_F(CodeExplorerTest, PageTagsWithTheirScripts)
{
    load("<html><body bgcolor=\"white\">\n"
         "<script language=\"vbscript\">\n"
         "Sub Clicked\n"
         "End Sub\n"
         "</script>\n"
         "</body></html>\n",
         "HTML with scripts");
    // The page is outlined as nested tags, with attributes listed as children of their tag.
    ASSERT_EQ(top(), QStringList{"html"});
    QTreeWidgetItem* body = topItem("html")->child(0);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->text(0), QStringLiteral("body"));
    EXPECT_TRUE(texts(body).contains(QStringLiteral("bgcolor=\"white\"")));
    // The page's script is analysed as VBScript: its sub is an entry under the script tag.
    QTreeWidgetItem* script = nullptr;
    for (int i = 0; i < body->childCount(); ++i)
        if (body->child(i)->text(0) == QStringLiteral("script"))
            script = body->child(i);
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(texts(script).contains(QStringLiteral("Sub Clicked"))) << texts(script).join(u',').toStdString();
}

} // namespace

// Defaults to the offscreen platform so the tests run without a display, while an explicit
// QT_QPA_PLATFORM still wins.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication is made first so it takes Qt's own options from argv before gtest parses the
    // rest and before any widget exists.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
