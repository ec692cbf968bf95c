// orvaldbg --batch on a Node.js script: the console debugger launches it through the
// DevTools platform and drives it with the same commands as a cscript host.

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QDir>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Runs the orvaldbg console debugger in batch mode against node and checks the lines it prints.
// Each test writes a script and a command file into a temporary directory. It then gives orvaldbg
// its own machine debug manager directory and registry file through the environment, runs it with
// merged output, and waits up to 30 s for it to exit. The first test has orvaldbg launch the
// script itself. The second starts node with an inspector on a free loopback port, and orvaldbg
// attaches to it, pauses, evaluates and detaches.
TEST(OrvaldbgNode, LaunchStopsAtTheStartAndABreakpointShowsStackAndValues)
{
    const QString orvaldbg = QStringLiteral(ORVAL_BIN_DIR "/orvaldbg");
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty() || !QFileInfo(orvaldbg).isExecutable())
        GTEST_SKIP() << "node or orvaldbg is missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("inc.js"));
    QFile s(script);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    // The lines orvaldbg prints count from 1. The first stop, inc.js:4, is `let x = inc(1);`,
    // after the declaration of inc on the first three lines.
    s.write("function inc(a) {\n  return a + 1;\n}\nlet x = inc(1);\nconsole.log(\"x=\" + x);\n");
    s.close();
    const QString batch = dir.filePath(QStringLiteral("batch.txt"));
    QFile b(batch);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write(("launch --node " + script + "\nbreak inc.js:2\ncontinue\nwhere\nprint a + 40\ncontinue\nquit\n").toUtf8());
    b.close();
    QDir().mkpath(dir.filePath(QStringLiteral("mdm")));
    QFile::setPermissions(dir.filePath(QStringLiteral("mdm")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVAL_MDM_DIR"), dir.filePath(QStringLiteral("mdm")));
    env.insert(QStringLiteral("ORVAL_REGISTRY_FILE"), dir.filePath(QStringLiteral("registry.json")));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(orvaldbg, {QStringLiteral("--batch"), batch});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAll());
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("stopped at inc.js:4 reason=break"))) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("stopped at inc.js:2 reason=breakpoint"))) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("1: Global code at inc.js:4 (JavaScript)"))) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("2: inc at inc.js:2 (JavaScript)"))) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("a + 40 = 41"))) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("x=2"))) << out.toStdString();
    // Node's own inspector banner must not appear in orvaldbg's output.
    EXPECT_FALSE(out.contains(QStringLiteral("Debugger listening"))) << out.toStdString();
}

TEST(OrvaldbgNode, AttachToAnEndpointPausesTheRunningScriptAndDetachLetsItGo)
{
    const QString orvaldbg = QStringLiteral(ORVAL_BIN_DIR "/orvaldbg");
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty() || !QFileInfo(orvaldbg).isExecutable())
        GTEST_SKIP() << "node or orvaldbg is missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("ticker.js"));
    QFile s(script);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    // 100 ticks 20 ms apart keep the script running for about 2 s, long enough for orvaldbg to
    // attach before it ends.
    s.write("let ticks = 0;\nconst timer = setInterval(() => {\n  ticks++;\n  if (ticks === 100) {\n"
            "    clearInterval(timer);\n    console.log(\"ticks=\" + ticks);\n  }\n}, 20);\n");
    s.close();
    QTcpServer probe;
    // Listening on port 0 makes the system pick a free loopback port, which is then released for
    // node's inspector.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess node;
    node.setProcessChannelMode(QProcess::MergedChannels);
    node.start(QStringLiteral("node"), {QStringLiteral("--inspect=127.0.0.1:%1").arg(port), script});
    // Waits for node's first output before orvaldbg is started.
    ASSERT_TRUE(node.waitForReadyRead(10000));

    const QString batch = dir.filePath(QStringLiteral("batch.txt"));
    QFile b(batch);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    // pause stops the script inside the timer callback. Because the interval has not reached 100
    // ticks, ticks < 100 must be true.
    b.write(QStringLiteral("attach 127.0.0.1:%1\npause\nwhere\nprint ticks < 100\ndetach\nquit\n").arg(port).toUtf8());
    b.close();
    QDir().mkpath(dir.filePath(QStringLiteral("mdm")));
    QFile::setPermissions(dir.filePath(QStringLiteral("mdm")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVAL_MDM_DIR"), dir.filePath(QStringLiteral("mdm")));
    env.insert(QStringLiteral("ORVAL_REGISTRY_FILE"), dir.filePath(QStringLiteral("registry.json")));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(orvaldbg, {QStringLiteral("--batch"), batch});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAll());
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("attached to ticker.js (127.0.0.1:%1)").arg(port))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("stopped at ticker.js:"))) << out.toStdString();
    // Stopped in the timer's callback, wherever in it the pause arrived.
    EXPECT_TRUE(out.contains(QStringLiteral("1: (anonymous function) at ticker.js:"))) << out.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("ticks < 100 = true"))) << out.toStdString();
    // Let go, the script runs to its end.
    ASSERT_TRUE(node.waitForFinished(15000));
    EXPECT_TRUE(node.readAll().contains("ticks=100"));
}
