#pragma once
// The call stack window: the frames of the stopped script from the outermost call to the
// current statement. Opening a row shows that frame's unit at its line and marks the line in
// the editor's gutter. It follows the source manager's break-state notifications and asks the
// source manager for the frames each time.

#include "model/SourceManager.h"
#include "util/record_list.h"

#include <QIcon>
#include <QList>
#include <QWidget>

class QAction;
class QDockWidget;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmCallStack : public QWidget {
    Q_OBJECT
public:
    // What a row opens: the frame's unit (none for the placeholder row) and 0-based line.
    struct TFrameRecord {
        TCustomUnit* Unit;
        int Line;
    };

    // Item roles: the record index a row carries, and the image it shows (-1 for none).
    static constexpr int RecordRole = Qt::UserRole + 1;
    static constexpr int ImageRole = Qt::UserRole + 2;

    explicit TfrmCallStack(QWidget* parent = nullptr);
    ~TfrmCallStack() override;

    QTreeWidget* tvFrames;
    QList<QIcon> CallStackImages; // 0: current frame, 1: the frame opened last
    QMenu* PopupMenu1;
    QAction* ViewSource;
    QAction* StayOnTop;

    void Refresh();
    // Opens a row's frame: shows its unit at its line and marks that line.
    void OpenFrame(QTreeWidgetItem* row);
    const TTypedRecordList<TFrameRecord>& FrameRecords() const { return frameRecords_; }
    QTreeWidgetItem* ActivatedRow() const { return activatedRow_; }
    static int ImageOf(const QTreeWidgetItem* row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void HandleSourceNotification(TSourceManager* manager, TDebuggerSource* source, TSourceEvent event);
    void FrameCallback(TCustomUnit* unit, int line, const QString& description, const QString& language);
    void SetRowImage(QTreeWidgetItem* row, int image);
    void StayOnTopExecute(bool checked);
    void ApplyStayOnTop();
    QDockWidget* HostPanel() const;

    TTypedRecordList<TFrameRecord> frameRecords_;
    QTreeWidgetItem* activatedRow_ = nullptr;
    QTreeWidgetItem* focusedRow_ = nullptr; // the row the current refresh gave the focus
    bool listening_ = false;
    QDockWidget* watchedPanel_ = nullptr;
    QIcon noImage_;
};
