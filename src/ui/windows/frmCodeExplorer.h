#pragma once
// The code explorer: the outline of the script in the current editor (its subs, functions,
// declared variables, or the tags of a page), which moves the editor to a chosen entry. The
// main window binds it to the editor of the source it shows.

#include <QWidget>

class QAction;
class QMenu;
class TSyntaxMemo;
class TSyntaxTreeView;

class TfrmCodeExplorer : public QWidget {
    Q_OBJECT
public:
    explicit TfrmCodeExplorer(QWidget* parent = nullptr);
    ~TfrmCodeExplorer() override;

    TSyntaxTreeView* SyntaxTree = nullptr;
    QAction* FullExpandAction = nullptr;
    QAction* FullCollapseAction = nullptr;
    QAction* LocateCodeAction = nullptr;
    QAction* SortedTreeAction = nullptr;
    QAction* ecToggleSyntTreeSync1 = nullptr;
    QMenu* PopupMenu1 = nullptr;

    void UpdateActions();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
