// WScript.Shell's Exec and SpecialFolders, WScript.Network and the file system object's
// drives: the objects administration scripts use most.

#include "invoke_helpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

using namespace hosttest;

namespace {

// Polls Status the way scripts do, bounded generously for a loaded machine.
bool waitFinished(const Variant& exec)
{
    // Status 0 means the program is still running; polling every 10 ms for up to 60 s lets a
    // program that hangs fail the ASSERT instead of stalling the run.
    QElapsedTimer timer;
    timer.start();
    while (call(exec, "Status").toLong() == 0) {
        if (timer.elapsed() > 60000)
            return false;
        QThread::msleep(10);
    }
    return true;
}

TEST(Exec, StreamsStatusAndExitCode)
{
    Ref<Dispatch> shell = create("WScript.Shell");
    // The script writes one line to each stream, then blocks in read until the test sends a line
    // on StdIn, echoes it back and exits with 3.
    const Variant exec = call(shell, "Exec",
                              {u"sh -c \"echo out1; echo err1 >&2; read x; echo got:$x; exit 3\""});
    EXPECT_GT(call(exec, "ProcessID").toLong(), 0);
    const Variant in = call(exec, "StdIn");
    call(in, "WriteLine", {u"hello"});
    // Closing StdIn after WriteLine ends the program's input, which the later Write on the same
    // stream relies on.
    call(in, "Close");
    const Variant out = call(exec, "StdOut");
    EXPECT_EQ(call(out, "ReadLine").toString(), QStringLiteral("out1"));
    EXPECT_EQ(call(out, "ReadLine").toString(), QStringLiteral("got:hello"));
    // After both lines are read, the stream is expected at its end, since the script writes
    // nothing more to standard output.
    EXPECT_TRUE(call(out, "AtEndOfStream").toBool());
    EXPECT_EQ(call(call(exec, "StdErr"), "ReadAll").toString(), QStringLiteral("err1\n"));
    ASSERT_TRUE(waitFinished(exec));
    EXPECT_EQ(call(exec, "ExitCode").toLong(), 3);
    // Writing to a closed StdIn is an error, not a silent loss.
    EXPECT_EQ(errorOf([&] { call(in, "Write", {u"x"}); }), 52);
}

TEST(Exec, ArgumentsFollowTheQuotingRulesWithoutAShell)
{
    Ref<Dispatch> shell = create("WScript.Shell");
    // A shell would expand $HOME, split at ";" and redirect at ">".
    const Variant exec = call(shell, "Exec", {u"printf \"%s|\" \"a b\" c $HOME a;b >x"});
    // printf prints each argument followed by "|", so the five arguments give this exact text.
    EXPECT_EQ(call(call(exec, "StdOut"), "ReadAll").toString(), QStringLiteral("a b|c|$HOME|a;b|>x|"));
    ASSERT_TRUE(waitFinished(exec));
    EXPECT_EQ(call(exec, "ExitCode").toLong(), 0);
}

TEST(Exec, LargeOutputDoesNotBlockTheProgram)
{
    // More than a pipe holds: waiting on Status alone must still let the program finish.
    Ref<Dispatch> shell = create("WScript.Shell");
    // About 1.3 MB of output.
    const Variant exec = call(shell, "Exec", {u"seq 1 200000"});
    // No output is read until the program has finished, so Exec itself must drain the pipe while
    // the test only polls Status.
    ASSERT_TRUE(waitFinished(exec));
    const QString all = call(call(exec, "StdOut"), "ReadAll").toString();
    // One newline per number shows that no line was lost.
    EXPECT_EQ(all.count(QLatin1Char('\n')), 200000);
    EXPECT_TRUE(all.endsWith(QStringLiteral("\n199999\n200000\n")));
}

TEST(Exec, TerminateAndErrors)
{
    Ref<Dispatch> shell = create("WScript.Shell");
    const Variant exec = call(shell, "Exec", {u"sleep 60"});
    EXPECT_EQ(call(exec, "Status").toLong(), 0);
    call(exec, "Terminate");
    // Status is expected to read 1 right after Terminate, without waiting, and StdOut to be at its
    // end.
    EXPECT_EQ(call(exec, "Status").toLong(), 1);
    EXPECT_TRUE(call(call(exec, "StdOut"), "AtEndOfStream").toBool());

    // A missing program is reported as 0x80070002 with the system's file-not-found text, a blank
    // command as 5, and a missing argument as 450.
    EXPECT_EQ(errorOf([&] { call(shell, "Exec", {u"no-such-program-here-x"}); }), int(0x80070002u));
    EXPECT_EQ(errorTextOf([&] { call(shell, "Exec", {u"no-such-program-here-x"}); }),
              QStringLiteral("The system cannot find the file specified."));
    EXPECT_EQ(errorOf([&] { call(shell, "Exec", {u"   "}); }), 5);
    EXPECT_EQ(errorOf([&] { call(shell, "Exec"); }), 450);
}

TEST(SpecialFolders, XdgUserDirectories)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // The user-dirs.dirs file goes into a temporary directory, and XDG_CONFIG_HOME points there
    // for this test.
    QFile dirs(config.filePath("user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("# written by xdg-user-dirs-update\n"
               "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
               "XDG_TEMPLATES_DIR=\"/srv/vorlagen\"\n");
    dirs.close();
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());

    Ref<Dispatch> shell = create("WScript.Shell");
    const QString home = QDir::homePath();
    // $HOME in the file is expanded, while an absolute path like /srv/vorlagen is returned as
    // written; the lookup ignores case ("templates").
    EXPECT_EQ(call(shell, "SpecialFolders", {u"Desktop"}).toString(), home + "/Schreibtisch");
    EXPECT_EQ(call(shell, "SpecialFolders", {u"templates"}).toString(), QStringLiteral("/srv/vorlagen"));
    // Not in the file: the usual default.
    EXPECT_EQ(call(shell, "SpecialFolders", {u"MyDocuments"}).toString(), home + "/Documents");
    // Startup is taken from the configuration directory, not from the file.
    EXPECT_EQ(call(shell, "SpecialFolders", {u"Startup"}).toString(), config.path() + "/autostart");
    // An unknown folder name yields an empty string rather than an error.
    EXPECT_EQ(call(shell, "SpecialFolders", {u"NoSuchFolder"}).toString(), QString());
    // With no argument, SpecialFolders returns a collection whose Count must match what For Each
    // yields.
    const Variant all = call(shell, "SpecialFolders");
    EXPECT_EQ(call(all, "Item", {u"Desktop"}).toString(), home + "/Schreibtisch");
    EXPECT_EQ(call(all, "Count").toLong(), int32_t(forEach(all).size()));
    EXPECT_TRUE(texts(forEach(all)).contains(QStringLiteral("/srv/vorlagen")));

    // qgetenv returns a null array for an unset variable, so the variable is unset again rather
    // than set to an empty value.
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

TEST(Network, NamesAndUnsupportedMapping)
{
    Ref<Dispatch> net = create("WScript.Network");
    QProcess id;
    id.start(QStringLiteral("id"), {QStringLiteral("-un")});
    ASSERT_TRUE(id.waitForFinished(60000));
    // UserName is expected to match the output of id -un with its trailing newline trimmed.
    EXPECT_EQ(call(net, "UserName").toString(), QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed());
    // ComputerName is expected to be the host name only up to its first dot.
    const QString host = QSysInfo::machineHostName().section('.', 0, 0);
    EXPECT_EQ(call(net, "ComputerName").toString(), host);
    EXPECT_FALSE(call(net, "UserDomain").toString().isEmpty());

    const std::vector<std::pair<const char*, std::vector<Variant>>> mapping = {
        {"MapNetworkDrive", {u"Z:", u"\\\\server\\share"}},
        {"RemoveNetworkDrive", {u"Z:"}},
        {"AddWindowsPrinterConnection", {u"\\\\server\\printer"}},
        {"SetDefaultPrinter", {u"\\\\server\\printer"}},
    };
    for (const auto& [member, args] : mapping) {
        SCOPED_TRACE(member);
        // Each drive or printer mapping member fails with 0x80070032, and its text says it is not
        // supported.
        EXPECT_EQ(errorOf([&] { call(net, member, args); }), int(0x80070032u));
        EXPECT_TRUE(errorTextOf([&] { call(net, member, args); }).contains("not supported on this system"));
    }
    // Enumerating network drives gives an empty collection instead of an error.
    EXPECT_EQ(call(call(net, "EnumNetworkDrives"), "Count").toLong(), 0);
}

TEST(Drives, MountPointsAsDrives)
{
    Ref<Dispatch> fso = create("Scripting.FileSystemObject");
    const Variant drives = call(fso, "Drives");
    // Drives are listed as mount-point paths, and the root must be among them.
    const QStringList paths = texts(forEach(drives));
    EXPECT_TRUE(paths.contains(QStringLiteral("/")));
    EXPECT_EQ(call(drives, "Count").toLong(), paths.size());

    const Variant root = call(fso, "GetDrive", {u"/"});
    EXPECT_EQ(call(root, "Path").toString(), QStringLiteral("/"));
    EXPECT_TRUE(call(root, "IsReady").toBool());
    const QStorageInfo info(QStringLiteral("/"));
    EXPECT_EQ(call(root, "FileSystem").toString(), QString::fromLatin1(info.fileSystemType()));
    const double total = call(root, "TotalSize").toDouble();
    EXPECT_GT(total, 0);
    EXPECT_LE(call(root, "FreeSpace").toDouble(), total);
    // The sizes must keep AvailableSpace <= FreeSpace <= TotalSize.
    EXPECT_LE(call(root, "AvailableSpace").toDouble(), call(root, "FreeSpace").toDouble());
    EXPECT_EQ(call(call(root, "RootFolder"), "Path").toString(), QStringLiteral("/"));
    EXPECT_EQ(call(drives, "Item", {u"/"}).toString(), QStringLiteral("/"));

    QTemporaryDir dir;
    const QString sub = dir.filePath("sub");
    ASSERT_TRUE(QDir().mkdir(sub));
    // The expected drive for the temporary subdirectory is the mount point that holds it.
    const QString mount = QStorageInfo(sub).rootPath();
    // The path still resolves to its mount point even when the parts after sub do not exist.
    EXPECT_EQ(call(fso, "GetDriveName", {sub + "/not-yet/x.txt"}).toString(), mount);
    EXPECT_EQ(call(call(fso, "GetDrive", {call(fso, "GetDriveName", {sub})}), "Path").toString(), mount);
    EXPECT_EQ(call(call(call(fso, "GetFolder", {sub}), "Drive"), "Path").toString(), mount);
    EXPECT_TRUE(call(fso, "DriveExists", {mount}).toBool());
    // The new subdirectory is not a mount point, so it is not a drive.
    EXPECT_FALSE(call(fso, "DriveExists", {sub}).toBool());

    // A drive letter like "Q:" gives 68 "Device unavailable", while an existing directory that is
    // not a mount point gives 5.
    EXPECT_EQ(errorOf([&] { call(fso, "GetDrive", {u"Q:"}); }), 68);
    EXPECT_EQ(errorTextOf([&] { call(fso, "GetDrive", {u"Q:"}); }), QStringLiteral("Device unavailable"));
    EXPECT_EQ(errorOf([&] { call(fso, "GetDrive", {sub}); }), 5);
    // TotalSize is read-only, so assigning it fails with 450.
    EXPECT_EQ(errorOf([&] { put(root.toObject(), "TotalSize", {}, 1); }), 450);
}

} // namespace
