/*
 * Runs the registry store against separate helper processes started from REGISTRY_WRITER_PATH,
 * which inherit the fixture's environment and so use the same temporary file. The helper's write
 * mode adds values one call at a time, and its dump mode prints a key in two passes. Against that
 * helper the tests check four things. Simultaneous writers must merge their values rather than
 * overwrite each other. One process must see what another wrote. A write must re-read a file it
 * had cached, so another process's changes survive. A damaged file must give one warning per
 * process.
 */
#include "registry_fixture.h"

#include "util/registry.h"

#include <QFile>
#include <QProcess>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

using RegistryProcesses = RegistryFixture;

// Each writer makes 200 separate writes to one key, so a writer saving from a stale copy of the
// file would drop values of the other writer.
TEST_F(RegistryProcesses, TwoWritersAtOnceKeepEveryValue)
{
    const QString keyPath = QStringLiteral("Software\\PelcoraSoft\\Concurrent");
    // something written before the writers start must survive them too
    ASSERT_TRUE(TRegistry::writeString(RegHive::CurrentUser, keyPath, "before", "kept"));

    QProcess a, b;
    // The extra "sync" argument makes the helper wait for a line on stdin before writing, so both
    // processes are started before either is released.
    a.start(QStringLiteral(REGISTRY_WRITER_PATH), {"write", keyPath, "a", "200", "sync"});
    b.start(QStringLiteral(REGISTRY_WRITER_PATH), {"write", keyPath, "b", "200", "sync"});
    ASSERT_TRUE(a.waitForStarted(30000));
    ASSERT_TRUE(b.waitForStarted(30000));
    // both are loaded and waiting; let them go together so that their writes interleave
    a.write("go\n");
    b.write("go\n");
    ASSERT_TRUE(a.waitForBytesWritten(30000));
    ASSERT_TRUE(b.waitForBytesWritten(30000));
    // The "go" line has already been written out, so closing stdin does not starve the helper's
    // read. A helper that got no line would exit with 3 and fail the exit-code checks.
    a.closeWriteChannel();
    b.closeWriteChannel();
    ASSERT_TRUE(a.waitForFinished(120000)) << "writer a did not finish";
    ASSERT_TRUE(b.waitForFinished(120000)) << "writer b did not finish";
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();

    const TRegistryKey key = TRegistryKey::openRead(RegHive::CurrentUser, keyPath);
    // 401 is 200 values from each writer plus the "before" value.
    EXPECT_EQ(key.valueNames().size(), 401);
    int missing = 0;
    for (const char* prefix : {"a", "b"}) {
        for (int i = 0; i < 200; ++i) {
            const QString name = QString::fromLatin1(prefix) + QString::number(i);
            // The prefix is one character, so left(1) recovers it: for "b17" the expected text is
            // "b-value-17", as the helper writes it.
            if (key.readString(name) != name.left(1) + "-value-" + QString::number(i))
                ++missing;
        }
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(key.readString("before"), QStringLiteral("kept"));
}

TEST_F(RegistryProcesses, AnotherProcessSeesWhatThisOneWrote)
{
    const QString keyPath = QStringLiteral("Software\\Shared");
    TRegistryKey::openWrite(RegHive::CurrentUser, keyPath).writeInteger("Count", 3);
    TRegistryKey::openWrite(RegHive::CurrentUser, keyPath).writeString("Name", "x y");
    QProcess p;
    p.start(QStringLiteral(REGISTRY_WRITER_PATH), {"dump", keyPath});
    ASSERT_TRUE(p.waitForFinished(30000));
    // Each value appears twice because dump opens and prints the key in two passes; the test
    // relies on Count being listed before Name.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()),
              QStringLiteral("Count=3\nName=x y\nCount=3\nName=x y\n"));
}

TEST_F(RegistryProcesses, AWriteAfterATrustedCacheKeepsWhatAnotherProcessWroteMeanwhile)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"keys": {"HKEY_CURRENT_USER\\Software\\Mine": {"v": 1}}})");
    f.close();
    // Old enough for this process to trust its cache of the file from now on.
    const timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    // Sets both access and modification times an hour back; the read that follows fills this
    // process's cache from that old-looking file.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), old, 0), 0);
    EXPECT_EQ(TRegistry::readInteger(RegHive::CurrentUser, "Software\\Mine", "v"), 1);

    QProcess p;
    // Four arguments and no "sync": the helper writes its one value, t0 = "t-value-0", under
    // Software\Theirs straight away.
    p.start(QStringLiteral(REGISTRY_WRITER_PATH), {"write", "Software\\Theirs", "t", "1"});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    // This write starts from the cached copy; if it saved that copy plus w, the other process's
    // key would vanish, which the dump below catches.
    ASSERT_TRUE(TRegistry::writeInteger(RegHive::CurrentUser, "Software\\Mine", "w", 2));
    QProcess dump;
    dump.start(QStringLiteral(REGISTRY_WRITER_PATH), {"dump", "Software\\Theirs"});
    ASSERT_TRUE(dump.waitForFinished(30000));
    // Two copies of the single value, one per dump pass.
    EXPECT_EQ(QString::fromUtf8(dump.readAllStandardOutput()), QStringLiteral("t0=t-value-0\nt0=t-value-0\n"));
    EXPECT_EQ(TRegistry::readInteger(RegHive::CurrentUser, "Software\\Mine", "v"), 1);
    EXPECT_EQ(TRegistry::readInteger(RegHive::CurrentUser, "Software\\Mine", "w"), 2);
}

TEST_F(RegistryProcesses, DamagedFileWarnsOnceInAProcess)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{{{");
    f.close();
    QProcess p;
    p.start(QStringLiteral(REGISTRY_WRITER_PATH), {"dump", "Software"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    // A damaged file gives no values and still exits with 0; dump reads it twice, yet only one
    // "Warning:" may reach stderr.
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray());
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(err.count(QStringLiteral("Warning:")), 1) << qPrintable(err);
}

} // namespace
