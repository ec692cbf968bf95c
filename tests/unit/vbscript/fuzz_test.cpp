// Hostile input: truncated and mutated scripts go through the parser and the interpreter.
// Every one must end in a result or an error; a watchdog stops the ones that loop forever.

#include "vbs_fixture.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

using namespace vbstest;

namespace {

// Seed touching classes, properties, ByRef, Select, error resumption, With, ReDim, Execute and
// literals. Traced: F(3, 1) is 7, so a = 1; 1 / 0 is skipped; Execute makes a 2; Bang makes s
// "abc!"; d.P = 5 sets X to 5, then .X = 10 + 4 = 14; ReDim Preserve on the fixed b fails
// silently, so UBound stays 3.
const char* const kSeed =
    "Option Explicit\n"
    "Dim a, b(3), s, i, d\n"
    "Class C\n  Public X\n  Private Sub Class_Initialize : X = 1 : End Sub\n"
    "  Public Property Get P : P = X * 2 : End Property\n  Public Property Let P(v) : X = v : End Property\nEnd Class\n"
    "Function F(ByVal n, ByRef m)\n  If n <= 0 Then F = m : Exit Function\n  F = F(n - 1, m) + n\nEnd Function\n"
    "Sub Bang(x) : x = x & \"!\" : End Sub\n"
    "Set d = New C : d.P = 5\n"
    "For i = 0 To 3 : b(i) = i * 1.5 : Next\n"
    "Do While i > 0 : i = i - 1 : Loop\n"
    "s = \"abc\" : Bang s\n"
    "Select Case F(3, 1)\n  Case 1, 2 : a = 0\n  Case Is > 5 : a = 1\n  Case Else : a = 2\nEnd Select\n"
    "On Error Resume Next\n"
    "a = 1 / 0\n"
    "With d : .X = .P + Len(s) : End With\n"
    "ReDim Preserve b(5)\n"
    "Execute \"a = a + 1\"\n"
    "WScript.Echo Join(Array(a, s, d.X, UBound(b)), \",\"), Mid(s, 2), CStr(#1/2/2003#), &HFF\n";

// Tokens the mutator splices in to unbalance blocks, quotes, comments and line continuations.
const char* const kFragments[] = {
    "(", ")", "\"", ":", "\n", " _\n", "End", "End If", "Do", "Loop", "For", "Next", "Sub", "Function",
    "Class", "If", "Then", "Else", ".", ",", "=", "&", "Set", "New", "Me", "#", "[", "]", "'", "Call",
    "ReDim", "Preserve", "With", "Select Case", "Case", "Property Get", "Exit", "Stop", "Execute",
    "Eval(", "1E308*10", "&H", "-", "^", "Not", "Is", "Nothing", "Null", "Empty", "x", "9999999999",
};

// Runs scripts one after another, stopping any that outlives its time.
class Runner {
public:
    Runner()
    {
        // Wakes every 20 ms or on notify and, under the lock, stops the registered engine once its
        // deadline has passed.
        watchdog_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            while (!quit_) {
                cv_.wait_for(lock, std::chrono::milliseconds(20));
                if (current_ && std::chrono::steady_clock::now() > deadline_)
                    current_->ctl().requestStop();
            }
        });
    }
    ~Runner()
    {
        {
            std::lock_guard lock(mutex_);
            // quit_ is set under the lock so the watchdog cannot miss it between its check and its
            // wait.
            quit_ = true;
        }
        cv_.notify_all();
        watchdog_.join();
    }

    // Returns how the script ended: "ok", "error", "abort", "quit".
    std::string run(const QString& text)
    {
        // Each script gets a new engine, so state from one mutated script cannot leak into the
        // next.
        auto engine = std::make_unique<Engine>();
        {
            std::lock_guard lock(mutex_);
            current_ = engine.get();
            // 200 ms from now; the watchdog may act up to about 20 ms after that.
            deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        }
        std::string how = "ok";
        try {
            engine->run(text);
        } catch (const ScriptError& e) {
            how = "error";
            // Any error, however malformed its source, must still carry a description.
            EXPECT_FALSE(e.description.isEmpty());
        } catch (const ScriptAbort&) {
            how = "abort";
        } catch (const ScriptQuit&) {
            how = "quit";
        }
        {
            std::lock_guard lock(mutex_);
            // Unregistered before the engine is destroyed, so the watchdog never calls requestStop
            // on a freed engine.
            current_ = nullptr;
        }
        engine.reset();
        return how;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::thread watchdog_;
    Engine* current_ = nullptr;
    std::chrono::steady_clock::time_point deadline_;
    bool quit_ = false;
};

TEST(VbsFuzz, SeedScriptRunsCleanly)
{
    Runner r;
    Engine e;
    e.run(QString::fromUtf8(kSeed));
    EXPECT_EQ(str(e.capture.out), "2,abc!,14,3 bc! 1/2/2003 255\n");
}

TEST(VbsFuzz, TruncatedScriptsNeverCrashOrHang)
{
    Runner r;
    const QString seed = QString::fromUtf8(kSeed);
    int errors = 0;
    // Prefixes of length 0, 3, 6 and so on up to the full text, the empty script included.
    for (int n = 0; n <= seed.size(); n += 3)
        errors += r.run(seed.left(n)) == "error";
    // Cutting statements midway must yield at least one reported error, not only silent successes.
    EXPECT_GT(errors, 0);
}

TEST(VbsFuzz, MutatedScriptsNeverCrashOrHang)
{
    Runner r;
    // The fixed seed and name-sorted suite files make every run apply the same mutations.
    std::mt19937 rng(12345);
    std::vector<QString> corpus{QString::fromUtf8(kSeed)};
    QDir suite(QStringLiteral(VBS_SUITE_DIR));
    for (const QString& f : suite.entryList({QStringLiteral("*.vbs")}, QDir::Files, QDir::Name)) {
        QFile file(suite.filePath(f));
        if (file.open(QIODevice::ReadOnly))
            corpus.push_back(QString::fromUtf8(file.readAll()));
    }
    std::map<std::string, int> outcomes;
    for (int round = 0; round < 600; ++round) {
        QString text = corpus[rng() % corpus.size()];
        // 1 to 4 edits; the loop also stops if deletions empty the text, since pos needs a
        // non-empty string.
        const int edits = 1 + int(rng() % 4);
        for (int k = 0; k < edits && !text.isEmpty(); ++k) {
            const int pos = int(rng() % uint32_t(text.size()));
            switch (rng() % 4) {
            // Removes 1 to 8 characters; a count running past the end is clamped by QString.
            case 0: text.remove(pos, 1 + int(rng() % 8)); break;
            case 1: text.insert(pos, QString::fromUtf8(kFragments[rng() % std::size(kFragments)])); break;
            // Overwrites one character with any code from 0 to 127, control characters included.
            case 2: text[pos] = QChar(char16_t(rng() % 128)); break;
            default: {
                // Duplicate a slice: repeated blocks, unbalanced nesting.
                const int len = int(rng() % 40);
                // Copies a slice of up to 39 characters from a random point; mid stops at the end
                // of the text.
                text.insert(pos, text.mid(int(rng() % uint32_t(text.size())), len));
            }
            }
        }
        // Outcomes are tallied by the string run returns; only errors are checked, while abort and
        // quit are allowed.
        ++outcomes[r.run(text)];
    }
    EXPECT_GT(outcomes["error"], 0);
}

TEST(VbsFuzz, PathologicalNestingIsAnError)
{
    Runner r;
    // Each input nests thousands of levels: parentheses, unary minus, unclosed If blocks and Not
    // chains. Each must end as a reported error, not a crash.
    EXPECT_EQ(r.run(QString(5000, u'(') + u'1' + QString(5000, u')')), "error");
    EXPECT_EQ(r.run(QStringLiteral("x = ") + QStringLiteral("-").repeated(100000) + u'1'), "error");
    EXPECT_EQ(r.run(QStringLiteral("If 1 Then\n").repeated(3000)), "error");
    EXPECT_EQ(r.run(QStringLiteral("x = Not ").repeated(1) + QStringLiteral("Not ").repeated(50000) + u'1'), "error");
}

} // namespace
