#pragma once
// The loaded scripts window: one tab per source the source manager opened, following its
// notifications; the tab's source becomes the active one.

#include "model/SourceManager.h"

#include <QWidget>

#include <optional>

class QTabWidget;
class QMenu;
class QAction;
class TECSyntaxMemoFrame;
class TDebuggerEnvOptions;

class TfrmViewScripts : public QWidget {
    Q_OBJECT
public:
    explicit TfrmViewScripts(QWidget* parent = nullptr);
    ~TfrmViewScripts() override;

    // Shows the unit (opening a source when needed), shows the window, focuses the editor.
    void ViewScript(TCustomUnit* unit);
    // The editor of the active page, or nullptr without pages.
    ISourceEditor* ActiveScriptTextFrame() const;
    QWidget* ActiveScriptTextWidget() const;
    void CloseAll();

    QTabWidget* SrcEditPageControl;
    QMenu* PopupMenu1;
    QAction* HideSource;
    QAction* CopyFullFileName1;

    // Text of the value hint for an expression at the mouse, empty for none; `value` gets the
    // whole value that the hint may show cut.
    static QString EvaluateHintText(const QString& expression, QString* value = nullptr);
    // The whole value of an expression, evaluated again for copying; nothing outside a break.
    static std::optional<QString> EvaluateWholeValue(const QString& expression);
    // The value hint for the token under the mouse: only in break, only over script, only while
    // the tooltip option is on; long values are cut.
    static QString ScriptTextGetTokenHint(TECSyntaxMemoFrame* frame, int tokenIndex);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void HandleSourceNotification(TSourceManager* manager, TDebuggerSource* source, TSourceEvent event);
    void SyncActiveSource();
    void DebuggerOptionsChanged(TDebuggerEnvOptions* options);
    void HideSourceClick();
    void CopyFullFileName1Click();

    bool closingBecauseEmpty_ = false;
    bool listening_ = false;
};
