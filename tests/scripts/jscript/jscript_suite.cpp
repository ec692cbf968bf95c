// Runs each script of the suite and compares what it prints with its `// expect: ...` lines.
// A script ends with `// expect error: <text>` when it must stop with that uncaught error.
// `print(...)` writes its arguments as JScript converts them to strings.

#include "script/runtime/objectfactory.h"
#include "script/runtime/scriptengine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace orval::script;

namespace {

class Output : public Dispatch {
public:
    QStringList lines;
    QString typeName() const override { return QStringLiteral("Output"); }
    Variant invoke(const QString& name, unsigned, std::vector<Variant>& args) override
    {
        if (name == QLatin1String("Write") && args.size() == 1 && args[0].isString()) {
            lines << args[0].rawString();
            return Variant();
        }
        throw ScriptError(438, QStringLiteral("Object doesn't support this property or method"));
    }
};

// Appended to every script; function declarations are hoisted, so `print` is there from
// the first line and the script's own line numbers stay as written.
const char* printHelper =
    "\nfunction print() { var a = []; for (var i = 0; i < arguments.length; i++) a.push(String(arguments[i]));"
    " Output.Write(a.join(' ')); }\n";

struct SuiteScript {
    QString path;
};

void PrintTo(const SuiteScript& s, std::ostream* os) { *os << QFileInfo(s.path).fileName().toStdString(); }

class JScriptSuite : public ::testing::TestWithParam<SuiteScript> {};

TEST_P(JScriptSuite, PrintsWhatItExpects)
{
    QFile f(GetParam().path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QStringList expected;
    QString expectedError;
    static const QRegularExpression expectLine(QStringLiteral("//\\s*expect:\\s?(.*)$"));
    static const QRegularExpression errorLine(QStringLiteral("//\\s*expect error:\\s?(.*)$"));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString l = line;
        l.remove(QLatin1Char('\r'));
        auto m = expectLine.match(l);
        if (m.hasMatch())
            expected << m.captured(1);
        auto e = errorLine.match(l);
        if (e.hasMatch())
            expectedError = e.captured(1).trimmed();
    }
    ASSERT_FALSE(expected.isEmpty() && expectedError.isEmpty()) << "a suite script must expect something";

    // The standard objects (Scripting.Dictionary, ...) are there, as under a host.
    static const bool registered = [] {
        registerHostObjects(ObjectFactory::instance());
        return true;
    }();
    (void)registered;
    auto engine = createJScriptEngine();
    Ref<Output> out(new Output);
    engine->addNamedItem(QStringLiteral("Output"), Ref<Dispatch>(out.get()));
    QString error;
    try {
        Document* doc = engine->addScript(text + QString::fromLatin1(printHelper), QFileInfo(GetParam().path).fileName(), GetParam().path);
        engine->run(doc);
    } catch (const ScriptError& e) {
        error = e.description;
    }
    EXPECT_EQ(error.toStdString(), expectedError.toStdString());
    const int n = int(std::max(expected.size(), out->lines.size()));
    for (int i = 0; i < n; ++i) {
        QString want = i < expected.size() ? expected[i] : QStringLiteral("<nothing>");
        QString got = i < out->lines.size() ? out->lines[i] : QStringLiteral("<nothing>");
        EXPECT_EQ(got.toStdString(), want.toStdString()) << "output line " << (i + 1);
    }
}

std::vector<SuiteScript> scripts()
{
    std::vector<SuiteScript> out;
    QDir dir(QStringLiteral(JSCRIPT_SUITE_DIR));
    for (const QString& name : dir.entryList({QStringLiteral("*.js")}, QDir::Files, QDir::Name))
        out.push_back({dir.filePath(name)});
    return out;
}

std::string scriptName(const ::testing::TestParamInfo<SuiteScript>& info)
{
    std::string n = QFileInfo(info.param.path).completeBaseName().toStdString();
    for (char& c : n)
        if (!isalnum(uint8_t(c)))
            c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Scripts, JScriptSuite, ::testing::ValuesIn(scripts()), scriptName);

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
