// A procedure or class that Execute/ExecuteGlobal declared is freed when a newer definition
// replaces it, unless something still holds it: a running frame, a GetRef object, an
// instance, a debugger that was told of its document, an error that names its place.

#include "RunTimeCodeHost.h"
#include "script/runtime/scriptengine.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace orval::script;
using namespace runtimecodetest;

namespace {

// Keeps what it is given, as an object that outlives the engine would.
class Holder : public Dispatch {
public:
    QString typeName() const override { return QStringLiteral("Holder"); }
    Variant invoke(const QString&, unsigned, std::vector<Variant>& args) override
    {
        if (!args.empty())
            kept.push_back(args[0]);
        return Variant();
    }
    std::vector<Variant> kept;
};

class Listener : public DebugListener {
public:
    ResumeAction onBreak(const BreakInfo&) override { return ResumeAction::Continue; }
    void onDocumentAdded(Document*) override {}
};

TEST(ReplacedCode, OldDefinitionsStillHeldKeepWorkingAndGoWithTheirLastHolder)
{
    Host h;
    EXPECT_EQ(h.run(QStringLiteral(
                  "ExecuteGlobal \"Function F() : F = \"\"first\"\" : End Function\"\n"
                  "ExecuteGlobal \"Class C : Public Tag : Public Function W() : W = \"\"old \"\" & Tag : End Function : End Class\"\n"
                  "Set r = GetRef(\"F\")\n"
                  "Set o = New C\no.Tag = \"kept\"\n"
                  "For i = 1 To 300\n"
                  "  ExecuteGlobal \"Function F() : F = \" & i & \" : End Function\"\n"
                  "  ExecuteGlobal \"Class C : Public Function W() : W = \" & i & \" : End Function : End Class\"\n"
                  "  s = s + F() + (New C).W()\n"
                  "Next\n"
                  "Out.Put r() & \" \" & o.W() & \" \" & s\n")).number, 0);
    EXPECT_EQ(h.out->lines, QStringList{QStringLiteral("first old kept 90300")});
    // The script, the last F, the last C, and the first F and C that r and o hold.
    EXPECT_EQ(h.documents(), 5u);
    EXPECT_EQ(h.run(QStringLiteral("Set r = Nothing\nSet o = Nothing")).number, 0);
    EXPECT_EQ(h.documents(), 4u); // the two scripts, the last F and C
}

TEST(ReplacedCode, RunningCodeThatReplacesItselfFinishesItsRun)
{
    Host h;
    EXPECT_EQ(h.run(QStringLiteral(
                  "ExecuteGlobal \"Function F(n) : ExecuteGlobal \"\"Function F(n) : F = -n : End Function\"\" : x = n * 2 : F = x : End Function\"\n"
                  "a = F(1)\nb = F(2)\n"
                  "ExecuteGlobal \"Class C : Public Function W() : ExecuteGlobal \"\"Class C : Public Function W() : W = 2 : End Function : End Class\"\" : W = Me.V() : End Function : Public Function V() : V = 1 : End Function : End Class\"\n"
                  "Set o = New C\np = o.W()\nq = (New C).W()\n"
                  // Replaced while its own Execute is still running.
                  "ExecuteGlobal \"Sub S : End Sub : ExecuteGlobal \"\"Sub S : End Sub\"\" : e = \"\"done\"\"\"\n"
                  "Out.Put a & \" \" & b & \" \" & p & \" \" & q & \" \" & e\n")).number, 0);
    EXPECT_EQ(h.out->lines, QStringList{QStringLiteral("2 -2 1 2 done")});
    // The script, the second F, both C (o holds the first), the second S: the first F went
    // once its frame had, the first S once its own run was over.
    EXPECT_EQ(h.documents(), 5u);
}

// A member call site that remembers where it found a method in the last class must not
// trust that memory for a newer class (which may even live at the freed one's address).
TEST(ReplacedCode, AMemberCallSiteSeesEachNewClassAfresh)
{
    Host h;
    EXPECT_EQ(h.run(QStringLiteral(
                  "For i = 1 To 400\n"
                  // The site runs every other round, so a freed class's address is free
                  // for the next-but-one class, whose layout differs.
                  "  If (i \\ 2) Mod 2 = 0 Then\n"
                  "    ExecuteGlobal \"Class C : Public Function W() : W = 1 : End Function : End Class\"\n"
                  "  Else\n"
                  "    ExecuteGlobal \"Class C : Public A, B, D : Public Function W() : W = 1000 : End Function : End Class\"\n"
                  "  End If\n"
                  "  Set o = New C\n"
                  "  If i Mod 2 = 0 Then s = s + o.W()\n"
                  "Next\n"
                  "Out.Put s\n")).number, 0);
    EXPECT_EQ(h.out->lines, QStringList{QStringLiteral("100100")});
}

TEST(ReplacedCode, AnErrorFromReplacedCodeStillNamesItsPlace)
{
    const char* useOld = "Sub UseOld\n"
                         "  Dim r : Set r = GetRef(\"G\")\n"
                         "  ExecuteGlobal \"Sub G : End Sub\"\n"
                         "  Call r()\n" // the only holder of the old G goes while the error unwinds
                         "End Sub\n";
    Host handled;
    EXPECT_EQ(handled.run(QString::fromUtf8(useOld) +
                          QStringLiteral("On Error Resume Next\n"
                                         "For i = 1 To 50\n"
                                         "  ExecuteGlobal \"Sub G : x = 1 : y = 1 / 0 : End Sub\"\n"
                                         "  UseOld\n"
                                         "  If Err.Number = 11 Then n = n + 1\n"
                                         "Next\n"
                                         "Out.Put n\n"))
                  .number,
              0);
    EXPECT_EQ(handled.out->lines, QStringList{QStringLiteral("50")});
    EXPECT_EQ(handled.documents(), 2u); // the script and the last G

    Host reaching;
    ScriptError e = reaching.run(QString::fromUtf8(useOld) +
                                 QStringLiteral("ExecuteGlobal \"Sub G\" & vbLf & \"x = 1\" & vbLf & \"y = 1 / 0\" & vbLf & \"End Sub\"\n"
                                                "UseOld\n"));
    EXPECT_EQ(e.number, 11);
    ASSERT_NE(e.document, nullptr);
    EXPECT_EQ(e.line, 2);
    EXPECT_EQ(e.document->lineText(e.line), QStringLiteral("y = 1 / 0"));
}

TEST(ReplacedCode, ADebuggerKeepsReplacedCodeItWasToldOf)
{
    Host h;
    Listener listener;
    h.engine->debugController().setListener(&listener);
    EXPECT_EQ(h.run(QStringLiteral("For i = 1 To 20\n  ExecuteGlobal \"Function F() : F = \" & i & \" : End Function\"\nNext\nOut.Put F()")).number, 0);
    h.engine->debugController().setListener(nullptr);
    EXPECT_EQ(h.out->lines, QStringList{QStringLiteral("20")});
    EXPECT_EQ(h.documents(), 21u);
}

TEST(ReplacedCode, AFunctionOrInstanceHeldOutsideOutlivesItsEngine)
{
    Ref<Holder> holder(new Holder);
    {
        Host h;
        h.engine->addNamedItem(QStringLiteral("Holder"), Ref<Dispatch>(holder.get()));
        EXPECT_EQ(h.run(QStringLiteral("ExecuteGlobal \"Function F() : End Function : Class C : End Class\"\n"
                                       "Holder.Put GetRef(\"F\")\nHolder.Put New C\n"
                                       "ExecuteGlobal \"Function F() : End Function : Class C : End Class\"\n"))
                      .number,
                  0);
        ASSERT_EQ(holder->kept.size(), 2u);
        EXPECT_EQ(h.documents(), 3u); // the script, the new F and C, the old ones held outside
    }
    holder->kept.clear(); // the engine is gone: letting go must not touch its code
}

// Memory, not just the document list: before, each replaced Function and Class stayed
// (about 10 KB per round, 200 MB for this loop).
TEST(ReplacedCode, RedefiningInALoopDoesNotGrowMemory)
{
    Host h;
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    const long before = residentKb();
    ASSERT_GT(before, 0);
    EXPECT_EQ(h.run(QStringLiteral("For i = 1 To 20000\n"
                                   "  ExecuteGlobal \"Function F() : F = \" & i & \" : End Function\"\n"
                                   "  ExecuteGlobal \"Class C : Public V : Public Function W() : W = \" & i & \" : End Function : End Class\"\n"
                                   "  Set o = New C\n"
                                   "  s = F() + o.W()\n"
                                   "Next\nOut.Put s"))
                  .number,
              0);
    EXPECT_EQ(h.out->lines, QStringList{QStringLiteral("40000")});
    const long grown = residentKb() - before;
    EXPECT_LT(grown, 12 * 1024);
}

} // namespace
