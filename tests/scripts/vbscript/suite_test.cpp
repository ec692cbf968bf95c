// Runs every .vbs script of this folder on the engine and compares what it prints with the
// `' expect: ...` comments it carries, in order. An error nobody handles ends the script
// and prints "ERROR <number>: <description>" (compile errors add "line <n>"), so a script
// states its expected failure the same way.

#include "script/runtime/objectfactory.h"
#include "script/runtime/scriptengine.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace orval::script;

namespace {

class Capture : public ScriptSite {
public:
    void writeOut(const QString& text) override { out += text; }
    void writeErr(const QString& text) override { out += text; }
    bool readLine(QString& line) override
    {
        if (input.isEmpty())
            return false;
        line = input.takeFirst();
        return true;
    }
    QString out;
    QStringList input{QStringLiteral("typed answer")};
};

// A minimal WScript for the language suite: Echo and Quit are all the scripts use.
class TestWScript : public Dispatch {
public:
    explicit TestWScript(Capture& c) : capture(c) {}
    QString typeName() const override { return QStringLiteral("Object"); }
    Variant invoke(const QString& name, unsigned, std::vector<Variant>& args) override
    {
        const QString n = name.toLower();
        if (n == u"echo") {
            QStringList parts;
            for (auto& a : args)
                parts << (a.isNull() ? QStringLiteral("Null") : a.toString());
            capture.out += parts.join(u' ') + u'\n';
            return Variant();
        }
        if (n == u"quit")
            throw ScriptQuit{args.empty() ? 0 : args[0].toLong()};
        throw ScriptError(438, QStringLiteral("Object doesn't support this property or method"));
    }
    Capture& capture;
};

std::vector<std::string> scripts()
{
    QDir dir(QStringLiteral(VBS_SUITE_DIR));
    std::vector<std::string> out;
    for (const QString& f : dir.entryList({QStringLiteral("*.vbs")}, QDir::Files, QDir::Name))
        out.push_back(dir.filePath(f).toStdString());
    return out;
}

class LanguageSuite : public ::testing::TestWithParam<std::string> {};

TEST_P(LanguageSuite, PrintsWhatItExpects)
{
    const QString path = QString::fromStdString(GetParam());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QStringList expected;
    static const QRegularExpression expect(QStringLiteral("'\\s*expect:\\s?(.*)$"));
    for (const QString& line : text.split(u'\n')) {
        auto m = expect.match(line.trimmed() == line ? line : line);
        if (m.hasMatch())
            expected << m.captured(1).trimmed();
    }
    // A script that expects nothing would pass whatever it printed.
    ASSERT_FALSE(expected.isEmpty()) << "a suite script must expect something";

    static const bool registered = [] {
        registerHostObjects(ObjectFactory::instance());
        return true;
    }();
    (void)registered;
    Capture capture;
    auto engine = createVBScriptEngine();
    engine->setSite(&capture);
    engine->addNamedItem(QStringLiteral("WScript"), Ref<Dispatch>(new TestWScript(capture)));
    try {
        Document* doc = engine->addScript(text, QFileInfo(file).fileName(), path);
        engine->run(doc);
    } catch (const ScriptError& e) {
        if (!capture.out.isEmpty() && !capture.out.endsWith(u'\n'))
            capture.out += u'\n';
        capture.out += QStringLiteral("ERROR %1: %2").arg(e.number).arg(e.description);
        if (e.compileError)
            capture.out += QStringLiteral(" line %1").arg(e.line + 1);
        capture.out += u'\n';
    } catch (const ScriptQuit& q) {
        capture.out += QStringLiteral("QUIT %1\n").arg(q.exitCode);
    }
    // Objects still alive terminate when the engine closes, as at the end of a host's run.
    engine.reset();
    QStringList actual = capture.out.split(u'\n');
    if (!actual.isEmpty() && actual.last().isEmpty())
        actual.removeLast();
    for (auto& l : actual)
        l = l.trimmed();
    EXPECT_EQ(actual.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Scripts, LanguageSuite, ::testing::ValuesIn(scripts()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             QString n = QFileInfo(QString::fromStdString(info.param)).baseName();
                             n.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
                             return n.toStdString();
                         });

} // namespace
