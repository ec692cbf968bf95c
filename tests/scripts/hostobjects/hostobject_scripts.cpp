// Runs every .vbs and .js script of this folder with the console host's WScript object and
// compares what it prints with its `expect:` comments, in order. An error nobody handles
// ends the script and prints "ERROR <number>: <description>".
//
// The scripts find a scratch folder in %ORVAL_TEST_DIR% and the loopback HTTP server the
// runner starts in %ORVAL_TEST_URL% (no trailing slash).

#include "loopback_http_server.h"

#include "script/hostobjects/hostenvironment.h"
#include "script/hostobjects/wscriptobject.h"
#include "script/runtime/objectfactory.h"
#include "script/runtime/scriptengine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orval::script;

namespace {

// Output and errors go to one string, so error text appears in order among the lines the script
// printed; readLine gives the script no input.
class Capture : public ScriptSite {
public:
    void writeOut(const QString& text) override { out += text; }
    void writeErr(const QString& text) override { out += text; }
    bool readLine(QString&) override { return false; }
    QString out;
};

// Sorted by name, so the tests are generated in a fixed order.
std::vector<std::string> scripts()
{
    QDir dir(QStringLiteral(HOSTOBJECT_SCRIPTS_DIR));
    std::vector<std::string> out;
    for (const QString& f : dir.entryList({QStringLiteral("*.vbs"), QStringLiteral("*.js")}, QDir::Files, QDir::Name))
        out.push_back(dir.filePath(f).toStdString());
    return out;
}

class HostObjectScripts : public ::testing::TestWithParam<std::string> {};

TEST_P(HostObjectScripts, PrintsWhatItExpects)
{
    const QString path = QString::fromStdString(GetParam());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const bool js = path.endsWith(QLatin1String(".js"));
    QStringList expected;
    // Captures the rest of the line after "expect:", with one optional space dropped; the capture
    // is then trimmed.
    static const QRegularExpression vbsExpect(QStringLiteral("'\\s*expect:\\s?(.*)$"));
    static const QRegularExpression jsExpect(QStringLiteral("//\\s*expect:\\s?(.*)$"));
    for (QString line : text.split(u'\n')) {
        // Removes carriage returns so that files with CRLF line endings match in the same way.
        line.remove(u'\r');
        const auto m = (js ? jsExpect : vbsExpect).match(line);
        if (m.hasMatch())
            expected << m.captured(1).trimmed();
    }
    ASSERT_FALSE(expected.isEmpty());

    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    hosttest::LoopbackHttpServer server;
    qputenv("ORVAL_TEST_DIR", scratch.path().toLocal8Bit());
    // Set before the engine exists, so scripts see both variables from their first line.
    qputenv("ORVAL_TEST_URL", server.url(QString()).toLocal8Bit());

    Capture capture;
    host::HostEnvironment env;
    // The host objects write through this environment, and it appends to the same capture as the
    // script site does.
    env.writeOut = [&](const QString& t) { capture.out += t; };
    env.writeErr = [&](const QString& t) { capture.out += t; };
    env.readLine = [](QString&) { return false; };
    host::setHostEnvironment(env);

    auto engine = js ? createJScriptEngine() : createVBScriptEngine();
    engine->setSite(&capture);
    host::WScriptInfo info;
    info.scriptFullName = path;
    info.interactive = false;
    engine->addNamedItem(QStringLiteral("WScript"), Ref<Dispatch>(new host::WScriptObject(info)));
    try {
        Document* doc = engine->addScript(text, QFileInfo(file).fileName(), path);
        engine->run(doc);
    } catch (const ScriptError& e) {
        // A newline is added so the error starts its own line: output "abc" becomes "abc\nERROR
        // ...".
        if (!capture.out.isEmpty() && !capture.out.endsWith(u'\n'))
            capture.out += u'\n';
        capture.out += QStringLiteral("ERROR %1: %2\n").arg(e.number).arg(e.description);
    } catch (const ScriptQuit& q) {
        capture.out += QStringLiteral("QUIT %1\n").arg(q.exitCode);
    }
    // The engine is destroyed before the host environment is cleared, so nothing writes to the
    // capture after this test ends.
    engine.reset();
    host::setHostEnvironment({});
    // The final newline leaves an empty last element that is dropped: "a\nb\n" splits to a, b and
    // an empty string, which becomes a and b.
    QStringList actual = capture.out.split(u'\n');
    if (!actual.isEmpty() && actual.last().isEmpty())
        actual.removeLast();
    for (auto& l : actual)
        l = l.trimmed();
    EXPECT_EQ(actual.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Scripts, HostObjectScripts, ::testing::ValuesIn(scripts()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             QString n = QFileInfo(QString::fromStdString(info.param)).fileName();
                             // Test names may hold only letters and digits, so "foo-bar.vbs"
                             // becomes "foo_bar_vbs".
                             n.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
                             return n.toStdString();
                         });

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The creatable objects are registered once, before any test runs, and the QCoreApplication
    // exists before them.
    registerHostObjects(ObjectFactory::instance());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
