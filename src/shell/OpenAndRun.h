#pragma once
// Opening and starting scripts and pages, the recent-files list, and the file commands of
// the main window: Save, Save as, Close, printing and the RTF export.

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QDialog;
class QMenu;
class QPrinter;
class QToolBar;
class QUrl;
class TfrmOrvaler;
class TfrmOutput;
class TEditorPrinter;
class TECSyntaxMemoFrame;
namespace orval::platform::cdp {
class BrowserLaunch;
}

class TOpenAndRun : public QObject {
public:
    // Reads the recent-files list; the destructor writes it back.
    explicit TOpenAndRun(TfrmOrvaler* window);
    ~TOpenAndRun() override;

    // Commands by object name ("OpenAndRunAction", "SaveAction", "ecPrint", ...).
    QAction* action(const QString& name) const;

    // The File menu's items in their order, ending with `exitAction`.
    void FillFileMenu(QMenu* menu, QAction* exitAction);
    // The "Open UNC" bar with the address box.
    QToolBar* CreateOpenUncBar(QWidget* parent);
    // Puts Save in front of the Edit bar's items, with a separator.
    void AddSaveToEditBar(QToolBar* bar) const;
    // The console panel that started scripts write to.
    void SetOutputForm(TfrmOutput* output);
    TfrmOutput* OutputForm() const { return output_; }

    static bool IsURL(const QString& text);
    void OpenFileOrURL(const QString& name);
    void OpenAddress();
    void AddToMRU(const QString& name);
    void FillReopenList();

    // Starts a script in the console host with debugging on: in the Output panel, or in the
    // desktop's terminal emulator when the panel asks for it. False when it did not start.
    bool StartScript(const QString& path, QString& error);
    // Starts a script under Node.js with its inspector on the loopback; the application is
    // attached and stopped at its first statement when it announces itself. A start that
    // fails later (no inspector, the process ended) is reported in a message box.
    bool StartNodeScript(const QString& path, QString& error);
    // Open in Node.js...: any JavaScript file, run by Node.js rather than the console host.
    void OpenInNode(const QString& path);
    static bool IsNodeScript(const QString& path);
    // The one way pages are opened: in Chromium, attached unless "Disable Script Debugger
    // (Internet Explorer)" is checked, in which case the page runs without a debugging port.
    void OpenPage(const QString& address);
    // Starts Chromium on the address with a private profile (headless when
    // ORVAL_BROWSER_HEADLESS is set). A start that fails later is reported in a message box.
    // What openInBrowser does unless replaced: StartPage, a failure shown in a message box.
    bool OpenInBrowser(const QUrl& url, bool debugging);
    bool StartPage(const QUrl& url, bool debugging, QString& error,
                   std::shared_ptr<orval::platform::cdp::BrowserLaunch>* launched = nullptr);
    // The console host: "cscript" in the program's own folder.
    QString HostProgram;
    // The terminal emulator found on this desktop, or empty.
    static QString TerminalEmulator();

    // Save and Save as, as the commands run them.
    void SaveExecute();
    void SaveAsExecute();

    QString MRUText;
    QMenu* ReopenMenu = nullptr;
    QComboBox* OpenURLCombo = nullptr;
    QStringList ReopenListItem;

    // Dialog points, replaceable so tests answer without a modal loop.
    std::function<QString()> askOpenFileName;
    std::function<QString()> askNodeFileName;
    std::function<QString(const QString& preset)> askSaveFileName;
    std::function<QString()> askRtfFileName;
    std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, const QString& text,
                                              QMessageBox::StandardButtons buttons)>
        messageBox;
    // Runs a printing dialog (print, page set-up, printer set-up, preview); true on OK.
    std::function<bool(QDialog& dialog)> execDialog;
    // Opens a page in the browser, with or without debugging; false when it did not start.
    std::function<bool(const QUrl& url, bool debugging)> openInBrowser;

    TEditorPrinter* Printer() const { return printer_; }

private:
    QAction* add(const char* name, const QString& caption, const QKeySequence& key, std::function<void()> run);
    void updateState();
    void showStatus(const QString& text);
    void closeExecute();
    void printSetupExecute();
    void pageSetupExecute();
    void previewExecute();
    void printExecute();
    void exportRtfExecute();
    bool saveTo(const QString& path);
    bool checkFileExists(const QString& path);
    QString currentTitle() const;

    TfrmOrvaler* window_;
    QPointer<TfrmOutput> output_;
    TEditorPrinter* printer_ = nullptr;
    QList<QAction*> actions_;
    bool enterPending_ = false;
};
