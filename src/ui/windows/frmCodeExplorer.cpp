/*
 * Wraps a syntax tree view in a window with a context menu whose actions expand, collapse, locate
 * an entry's code, sort, and toggle automatic synchronization, each forwarded straight to the
 * tree. Locate Code is enabled only while the tree has an editor (SyntaxMemo) to go to.
 * UpdateActions keeps that true at construction, whenever the tree reports a new editor, and each
 * time the menu opens. Keys bound for the tree pass through eventFilter first, where Esc closes
 * the window and Enter locates the entry's code.
 */
#include "ui/windows/frmCodeExplorer.h"

#include "ui/editor/syntaxtreeview.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

TfrmCodeExplorer::TfrmCodeExplorer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCodeExplorer"));
    setWindowTitle(QStringLiteral("Code Explorer"));
    setAccessibleName(windowTitle());
    setAttribute(Qt::WA_DeleteOnClose);

    SyntaxTree = new TSyntaxTreeView(this);
    SyntaxTree->setAccessibleName(windowTitle());
    SyntaxTree->setContextMenuPolicy(Qt::CustomContextMenu);
    SyntaxTree->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SyntaxTree);

    auto makeAction = [this](const char* name, const char* caption) {
        auto* a = new QAction(QString::fromLatin1(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        addAction(a);
        return a;
    };
    FullExpandAction = makeAction("FullExpandAction", "Full Expand");
    FullCollapseAction = makeAction("FullCollapseAction", "Full Collapse");
    LocateCodeAction = makeAction("LocateCodeAction", "Locate Code");
    SortedTreeAction = makeAction("SortedTreeAction", "SortedTreeAction");
    SortedTreeAction->setCheckable(true);
    ecToggleSyntTreeSync1 = makeAction("ecToggleSyntTreeSync1", "Synchronize Tree");
    ecToggleSyntTreeSync1->setToolTip(QStringLiteral("Synchronize Tree"));
    ecToggleSyntTreeSync1->setStatusTip(QStringLiteral("Synchronize Tree"));
    ecToggleSyntTreeSync1->setCheckable(true);
    // The check box starts from the tree's own setting; toggling it afterwards writes back through
    // SetAutoSynchronize.
    ecToggleSyntTreeSync1->setChecked(SyntaxTree->AutoSynchronize());

    connect(FullExpandAction, &QAction::triggered, SyntaxTree, &QTreeView::expandAll);
    connect(FullCollapseAction, &QAction::triggered, SyntaxTree, &QTreeView::collapseAll);
    connect(LocateCodeAction, &QAction::triggered, SyntaxTree, [this] { SyntaxTree->Locate(); });
    connect(SortedTreeAction, &QAction::triggered, SyntaxTree, [this](bool checked) { SyntaxTree->SetSorted(checked); });
    // Connected to toggled rather than triggered, so a setChecked from code also reaches the tree.
    connect(ecToggleSyntTreeSync1, &QAction::toggled, SyntaxTree, [this](bool on) { SyntaxTree->SetAutoSynchronize(on); });
    connect(SyntaxTree, &TSyntaxTreeView::MemoChanged, this, &TfrmCodeExplorer::UpdateActions);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(FullCollapseAction);
    PopupMenu1->addAction(FullExpandAction);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(LocateCodeAction);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(ecToggleSyntTreeSync1);
    PopupMenu1->addAction(SortedTreeAction);
    connect(SyntaxTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Refreshed here as well, so the menu matches the editor the tree has at this moment.
        UpdateActions();
        PopupMenu1->popup(SyntaxTree->viewport()->mapToGlobal(pos));
    });
    UpdateActions();
}

TfrmCodeExplorer::~TfrmCodeExplorer() = default;

void TfrmCodeExplorer::UpdateActions()
{
    LocateCodeAction->setEnabled(SyntaxTree->SyntaxMemo() != nullptr);
}

bool TfrmCodeExplorer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SyntaxTree && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys with any modifier are left for the tree: the filter returns false without asking
        // the base class.
        if (key->modifiers() != Qt::NoModifier)
            return false;
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        // Enter on an entry goes to its code, as a double-click does.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (LocateCodeAction->isEnabled())
                LocateCodeAction->trigger();
            // Enter is consumed even when Locate Code is disabled, so the tree never sees it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
