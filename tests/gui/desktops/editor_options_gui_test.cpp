// "&Editor Options": the dialog, what it stores, and the editors that follow it.

#include "engine/CustomUnit.h"
#include "engine/ProjectRegistry.h"
#include "engine/ScriptProject.h"
#include "shell/EditorOptions.h"
#include "shell/frmOrvaler.h"
#include "ui/editor/syneditoroptionsproxy.h"
#include "ui/editor/syntaxmemo.h"
#include "util/registry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Editor options are stored under this key; the tests show that a value is written only when it
// differs from the option's default and is removed again once it matches.
const QString kEditor = QStringLiteral("Software\\PelcoraSoft\\OrvalDebugger\\1.x\\Options\\Editor");

// A unit whose source text is held in memory; its name goes into the inherited m_name and its
// parser comes from the inherited m_parser.
class MemoryUnit : public TCustomUnit {
public:
    MemoryUnit(QString name, QString text) : text_(std::move(text)) { m_name = std::move(name); }
    void GetText(QString& text) override { text = text_; }
    TOrvalParser* GetParser() override { return m_parser.get(); }
    QString text_;
};

// A script project with three in-memory units; its debugging calls do nothing or report success,
// so the main window can open editors with no debugger attached.
class MemoryProject : public TScriptProject {
public:
    MemoryUnit first{QStringLiteral("first.vbs"), QStringLiteral("x = 1\n")};
    MemoryUnit second{QStringLiteral("second.vbs"), QStringLiteral("y = 2\n")};
    MemoryUnit third{QStringLiteral("third.vbs"), QStringLiteral("z = 3\n")};

    void AddBreakPoint(TCustomBreakPoint*) override {}
    HRESULT CauseBreak() override { return S_OK; }
    void Attach(TDebuggerHub*) override {}
    void Detach() override {}
    bool Evaluate(const QString&, int, ComPtr<IkyEvalResult>&, bool) override { return false; }
    bool CanSetBreakPoint(TCustomUnit*, int) override { return true; }
    ComPtr<IRemoteDebugApplication> GetApplication() override { return {}; }
    void GetName(QString& name) override { name = QStringLiteral("Memory"); }
    void GetDescription(QString& d) override { d = QStringLiteral("Memory"); }
    void GetStackFrames(const TStackFrameCallback&) override {}
    void GetUnitName(TCustomUnit* u, QString& name) override { name = u->Name(); }
    void GetUnits(QList<TCustomUnit*>& list) override { list = {&first, &second, &third}; }
    void GetUnitText(TCustomUnit* u, QString& text) override { u->GetText(text); }
    // Splits on '\n', so "x = 1\n" gives two lines, the last one empty.
    void LoadUnitText(TCustomUnit* u, QStringList& strings) override
    {
        QString t;
        u->GetText(t);
        strings = t.split(u'\n');
    }
    TOrvalParser* GetUnitParser(TCustomUnit* u) override { return u->GetParser(); }
    void ResumeIfStopped() override {}
    void RemoveBreakPoint(TCustomBreakPoint*) override {}
    HRESULT Resume(int) override { return S_OK; }
    bool CheckBreak(TCustomUnit*, int) override { return true; }
    void RunToCursor(TCustomUnit*, int) override {}
    void BreakPointChanged(TCustomBreakPoint*, unsigned) override {}
    void GetLocals(TEvalResultList*) override {}
};

class EditorOptionsTest : public ::testing::Test {
protected:
    // Two of the three units are opened, giving the two editors that the first test expects;
    // processEvents lets them finish setting up.
    void SetUp() override
    {
        window = std::make_unique<TfrmOrvaler>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->AttachAndShowUnit(&project, &project.first);
        window->AttachAndShowUnit(&project, &project.second);
        QCoreApplication::processEvents();
    }
    // The window is destroyed first, so no editor still refers to the project's units when the
    // project is unregistered.
    void TearDown() override
    {
        window.reset();
        UnregisterProject(&project);
    }
    // The background the editor draws text on (Scintilla keeps colours as 0xBBGGRR).
    static long background(TSyntaxMemo* e)
    {
        return e->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, 0UL) & 0xFFFFFF;
    }
    // Editors are found as child widgets of the main window, so only the currently open ones are
    // counted.
    QList<TSyntaxMemo*> editors() const { return window->findChildren<TSyntaxMemo*>(); }
    QAction* command() const
    {
        // Looks the command up by its text including the "&" accelerator; it returns null when the
        // menu or the command is missing, which makes run() fail.
        auto* options = window->menuBar()->findChild<QMenu*>(QStringLiteral("OptionsMenu"));
        for (QAction* a : options ? options->actions() : QList<QAction*>())
            if (a->text() == QStringLiteral("&Editor Options"))
                return a;
        return nullptr;
    }
    // Runs the command, letting `fill` set the dialog's controls; OK unless told otherwise.
    void run(const std::function<void(TEditorOptionsDialog&)>& fill, bool ok = true)
    {
        // The execDialog hook replaces the modal run: it records the title, lets `fill` set the
        // controls and returns `ok` as if OK or Cancel had been pressed. It runs inside trigger(),
        // so the references it captures are still valid.
        window->EditorOptionsCommand->execDialog = [&](TEditorOptionsDialog& dialog) {
            title = dialog.windowTitle();
            fill(dialog);
            return ok;
        };
        QAction* a = command();
        // A fatal failure here leaves only run(), not the test, so later checks in the test still
        // run.
        ASSERT_TRUE(a);
        a->trigger();
    }
    template <class T> static T* control(TEditorOptionsDialog& d, const char* name)
    {
        // A control missing from the dialog, or of a different type, gives null along with a
        // failure naming it.
        auto* w = qobject_cast<T*>(d.Control(QString::fromLatin1(name)));
        EXPECT_TRUE(w) << name;
        return w;
    }

    MemoryProject project;
    std::unique_ptr<TfrmOrvaler> window;
    QString title;
};

TEST_F(EditorOptionsTest, OkChangesEveryOpenEditorAndStoresOnlyWhatDiffers)
{
    ASSERT_EQ(editors().size(), 2);
    run([](TEditorOptionsDialog& d) {
        control<QSpinBox>(d, "RightMargin")->setValue(100);
        control<QCheckBox>(d, "WordWrap")->setChecked(true);
        QComboBox* tabs = control<QComboBox>(d, "TabMode");
        tabs->setCurrentIndex(tabs->findText(QStringLiteral("tmTabChar")));
        // The pickColour hook supplies the colour in place of a colour dialog, and clicking Color
        // applies it.
        d.pickColour = [](QColor& c) {
            c = QColor(0x10, 0x20, 0x30);
            return true;
        };
        control<QPushButton>(d, "Color")->click();
    });
    EXPECT_EQ(title, QStringLiteral("Editor Options"));
    for (TSyntaxMemo* e : editors()) {
        EXPECT_EQ(e->edgeColumn(), 100);
        EXPECT_EQ(e->wrapMode(), QsciScintilla::WrapWord);
        EXPECT_TRUE(e->indentationsUseTabs());
        // QColor(0x10, 0x20, 0x30) is read back in the editor's 0xBBGGRR order as 0x302010.
        EXPECT_EQ(background(e), 0x302010);
    }
    const TRegistryKey key = TRegistryKey::openRead(RegHive::CurrentUser, kEditor);
    EXPECT_EQ(key.readInteger(QStringLiteral("RightMargin")), 100);
    EXPECT_EQ(key.readInteger(QStringLiteral("WordWrap")), 1);
    EXPECT_EQ(key.readString(QStringLiteral("TabMode")), QStringLiteral("tmTabChar"));
    // The colour is stored as "#rrggbb" text; it is lowercased before the comparison.
    EXPECT_EQ(key.readString(QStringLiteral("Color")).toLower(), QStringLiteral("#102030"));
    // GutterWidth's initial 46 differs from its declared 45; a Boolean at its default is left out.
    EXPECT_EQ(key.readInteger(QStringLiteral("GutterWidth")), 46);
    EXPECT_FALSE(key.valueExists(QStringLiteral("AutoIndentMode")));

    // An editor opened afterwards receives the same options.
    window->AttachAndShowUnit(&project, &project.third);
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->CurrentEditor);
    EXPECT_EQ(window->CurrentEditor->edgeColumn(), 100);
    EXPECT_EQ(background(window->CurrentEditor), 0x302010);

    // Back at the default, the value is removed again.
    run([](TEditorOptionsDialog& d) { control<QCheckBox>(d, "WordWrap")->setChecked(false); });
    EXPECT_FALSE(TRegistryKey::openRead(RegHive::CurrentUser, kEditor).valueExists(QStringLiteral("WordWrap")));
    for (TSyntaxMemo* e : editors())
        EXPECT_EQ(e->wrapMode(), QsciScintilla::WrapNone);
}

TEST_F(EditorOptionsTest, CancelChangesNothing)
{
    // One more than the current margin is sure to differ; "none" is the read default, so a missing
    // TabStops value can be told apart from a stored one.
    const int before = editors().first()->edgeColumn();
    const QString stored = TRegistry::readString(RegHive::CurrentUser, kEditor, QStringLiteral("TabStops"), QStringLiteral("none"));
    run([before](TEditorOptionsDialog& d) {
        control<QSpinBox>(d, "RightMargin")->setValue(before + 1);
        control<QLineEdit>(d, "TabStops")->setText(QStringLiteral("7"));
    }, false);
    for (TSyntaxMemo* e : editors())
        EXPECT_EQ(e->edgeColumn(), before);
    EXPECT_EQ(TRegistry::readString(RegHive::CurrentUser, kEditor, QStringLiteral("TabStops"), QStringLiteral("none")), stored);
}

// Runs without a window: the key is cleared, then a mix of valid values, a bad colour and a font
// string is written before loading.
TEST(EditorOptionsStoreTest, LoadReadsWhatIsThereAndKeepsTheRest)
{
    TRegistry::deleteKey(RegHive::CurrentUser, kEditor);
    TRegistry::writeInteger(RegHive::CurrentUser, kEditor, QStringLiteral("RightMargin"), 120);
    TRegistry::writeString(RegHive::CurrentUser, kEditor, QStringLiteral("TabMode"), QStringLiteral("tmSmartTab"));
    // Text that is not a colour is ignored, and GutterColor keeps its initial value.
    TRegistry::writeString(RegHive::CurrentUser, kEditor, QStringLiteral("GutterColor"), QStringLiteral("not a colour"));
    // A stored 0 reads back as false for ShowRightMargin.
    TRegistry::writeInteger(RegHive::CurrentUser, kEditor, QStringLiteral("ShowRightMargin"), 0);
    QFont font(QStringLiteral("Monospace"), 13);
    // The font is stored in QFont::toString form, and loading it back gives point size 13.
    TRegistry::writeString(RegHive::CurrentUser, kEditor, QStringLiteral("Font"), font.toString());

    TSynEditorOptionsProxy options;
    LoadEditorOptions(options);
    EXPECT_EQ(options.Value(QStringLiteral("RightMargin")).toInt(), 120);
    EXPECT_EQ(options.Value(QStringLiteral("TabMode")).toInt(), int(TSynEditorOptionsProxy::tmSmartTab));
    EXPECT_FALSE(options.Value(QStringLiteral("ShowRightMargin")).toBool());
    EXPECT_EQ(options.Value(QStringLiteral("Font")).value<QFont>().pointSize(), 13);
    EXPECT_EQ(options.Value(QStringLiteral("GutterColor")), TSynEditorOptionsProxy::InitialValue(QStringLiteral("GutterColor")));
    // UndoLimit is not stored, so it keeps its initial value of 1000.
    EXPECT_EQ(options.Value(QStringLiteral("UndoLimit")).toInt(), 1000);

    // A bad TabMode name keeps the initial mode.
    TRegistry::writeString(RegHive::CurrentUser, kEditor, QStringLiteral("TabMode"), QStringLiteral("tmBogus"));
    TSynEditorOptionsProxy fresh;
    LoadEditorOptions(fresh);
    // The bad name leaves TabMode at its initial tmSpaces rather than the tmSmartTab stored
    // earlier.
    EXPECT_EQ(fresh.Value(QStringLiteral("TabMode")).toInt(), int(TSynEditorOptionsProxy::tmSpaces));
    // The key is removed again so that the stored values do not reach other tests.
    TRegistry::deleteKey(RegHive::CurrentUser, kEditor);
}

} // namespace
