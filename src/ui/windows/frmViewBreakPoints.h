#pragma once
// The breakpoints window: one row per breakpoint of the list, kept in step with the list's
// notifications only (commands change the list, never the rows), with commands to enable,
// disable, delete, show, edit and add breakpoints.

#include "model/BreakPoints.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QWidget>

#include <functional>

class QAction;
class QMenu;
class QTreeView;

// The rows as the list announced them: each keeps its breakpoint and the values last shown,
// since a change is announced before the listed breakpoint takes the new values.
class TBreakPointRows : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { colFilename, colLine, colCondition, colPassCount, colCount };
    // Row images: effectively enabled, disabled, and placed where the engine found no code.
    enum Image { imgEnabled = 0, imgDisabled = 1, imgNotValid = 2 };
    static constexpr int BreakPointRole = Qt::UserRole + 1;
    static constexpr int ImageIndexRole = Qt::UserRole + 2;

    explicit TBreakPointRows(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void AddRow(TBreakPoint* breakpoint);
    void UpdateRow(int row, const TBreakPoint& values);
    void RemoveRow(int row);
    int FindRow(const TBreakPoint* breakpoint) const;
    TBreakPoint* BreakPointAt(int row) const;
    int ImageOf(int row) const;

    QList<QIcon> ImageList;

private:
    struct Row {
        TBreakPoint* BreakPoint = nullptr;
        QString FileName;
        int Line = 0;
        QString Condition;
        int PassCount = 0;
        int ImageIndex = imgEnabled;
    };
    QList<Row> FRows;
};

class TfrmViewBreakPoints : public QWidget {
    Q_OBJECT
public:
    explicit TfrmViewBreakPoints(QWidget* parent = nullptr);
    ~TfrmViewBreakPoints() override;

    // "&Add Breakpoint": the properties dialog in add mode. Failures are traced, not shown.
    void AddSourceBreakPointExecute();

    QTreeView* lvBreakPoints = nullptr;
    TBreakPointRows* Rows = nullptr;
    QMenu* ItemPopup = nullptr;
    QAction* AddSourceBreakPoint = nullptr;
    QAction* Delete = nullptr;
    QAction* DeleteAll = nullptr;
    QAction* ViewSource = nullptr;
    QAction* Properties = nullptr;
    QAction* ChangeEnabled = nullptr;
    QAction* DisableAll = nullptr;
    QAction* EnableAll = nullptr;

    // The breakpoint the row commands act on, or none.
    TBreakPoint* SelectedRow = nullptr;

    void UpdateActions();
    // Prepares the context menu as a right click does (selected row, "Enabled" item, actions).
    QMenu* PrepareItemPopup();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BreakPointsChanged(TBreakPoints* list, TBreakPoint* breakpoint, TBreakPoint* other, TBreakPointEvent event);
    void AddRow(TBreakPoint* breakpoint);
    void RemoveRow(TBreakPoint* breakpoint);
    void lvBreakPointsChange();
    void lvBreakPointsContextPopup(const QPoint& pos);
    void lvBreakPointsDblClick(const QModelIndex& index);
    bool lvBreakPointsKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void ChangeEnabledExecute();
    void DeleteExecute();
    void ViewSourceExecute();
    void PropertiesExecute();
    void DeleteAllExecute();
    void SetAllEnabled(bool enabled);
    TBreakPoint* FocusedBreakPoint() const;
    // Runs a command, tracing a failure as the program's exception handler would.
    void Guarded(const char* operation, const std::function<void()>& command);

    bool FListening = false;
};
