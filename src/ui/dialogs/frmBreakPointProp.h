#pragma once
// "Breakpoint Properties": edits one breakpoint of the list, or makes a new one. The dialog
// works on a copy (`WorkCopy`) and hands it to the list only when the user confirms, so a
// cancelled dialog leaves the list, the project and the editors untouched.

#include "engine/ProjectRegistry.h"
#include "model/BreakPoints.h"
#include "ui/dialogs/PropMode.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class TCustomUnit;
class TScriptProject;

class TfrmBreakPointProp : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBreakPointProp(QWidget* parent = nullptr);
    ~TfrmBreakPointProp() override;

    // Shows the dialog modally. pmEdit changes `breakpoint` through the list's Modify; pmAdd
    // adds a new breakpoint unless its place already has one. True when confirmed with OK.
    // Failures of the list or the engine after OK propagate to the caller.
    bool Execute(TBreakPoint* breakpoint, TPropMode mode);

    QFrame* PropPanel = nullptr;
    QComboBox* cbxUnits = nullptr;
    QLineEdit* txtLine = nullptr;
    QLineEdit* txtCondition = nullptr;
    QLineEdit* txtPassCount = nullptr;
    QCheckBox* chkEnabled = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    std::unique_ptr<TBreakPoint> WorkCopy;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadControls();
    void AddUnitItem(TCustomUnit* unit);
    void SyncUnitSelection();
    void UpdateOkEnabled();
    // Throws EConvertError for a line or pass count that is not a usable integer.
    void ReadControls();
    void btnOkClick();
    void ProjectNotification(TScriptProject* project, TProjectNotification kind, TCustomUnit* unit);
    void BreakPointsChanged(TBreakPoints* list, TBreakPoint* breakpoint, TBreakPoint* other, TBreakPointEvent event);

    // The breakpoint being edited; cleared when the list frees it while the dialog is open.
    TBreakPoint* FEdited = nullptr;
    bool FProjectGone = false;
    TPropMode FMode = pmAdd;
    QWidget* FFirstFocus = nullptr;
};
