#pragma once
// The "Debugger" page of the options dialog.

#include "shell/OptionsDialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QSlider;

class TDebuggerOptForm : public TOptionPage {
    Q_OBJECT
public:
    explicit TDebuggerOptForm(QWidget* parent = nullptr);
    void Apply() override;

    QGroupBox* AutoGrpBox;
    QCheckBox* ToolTips;
    QLabel* DelayLbl;
    QSlider* ToolTrackBar;
    QLabel* ToolMinLbl;
    QLabel* ToolMaxLbl;
    QGroupBox* EvalGrpBox;
    QCheckBox* SideEffects;
    QLabel* TimeOutEvalLbl;
    QSlider* EvalTrackBar;
    QLabel* EvalMinLbl;
    QLabel* EvalMaxLbl;
    QGroupBox* DebuggingGrpBox;
    QCheckBox* AutoBreak;

private:
    void ToolTipsClick();
};

// Registers the page with the options dialog (order 1, "Debugger").
void RegisterDebuggerOptionPage();
