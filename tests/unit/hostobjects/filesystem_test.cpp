/*
 * Exercises the FileSystemObject host object through late-bound calls: path functions that only
 * parse text, existence checks, File and Folder objects with their collections, wildcard copy,
 * move and delete, folder operations, temp names and special folders. Each test gets a fresh
 * temporary directory from the fixture and builds its files there with writeFile, so the paths
 * handed to the object are absolute paths inside that directory. readFile lets assertions compare
 * contents, and failures raised by the object are compared by script error number through errorOf.
 */
#include "invoke_helpers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace hosttest;

namespace {

class FileSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp stops the test before its body runs, so no test works without
        // a usable temporary directory.
        ASSERT_TRUE(dir.isValid());
        fso = create("Scripting.FileSystemObject");
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        // Creates any missing parent folders first, so names such as "dir/sub/c.txt" can be
        // written in one step; without it the open below fails.
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QFile f(path(name));
        // A fatal failure here returns only from this helper, not from the calling test, but it is
        // still recorded as a failure.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readFile(const QString& name)
    {
        QFile f(path(name));
        // A file that cannot be opened yields the text "<missing>", so a comparison fails with a
        // readable value instead of an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    Ref<Dispatch> fso;
};

struct NameCase {
    const char* function;
    const char* argument;
    const char* expected;
};

TEST_F(FileSystem, NameFunctionsWorkOnTheTextAlone)
{
    // None of these paths exist; the functions work on the text alone. Both separator styles are
    // accepted, a trailing separator is ignored ("/a/b/" gives "b" and parent "/a/b"), a root
    // keeps its separator ("/top" gives "/"), and only the last extension counts ("archive.tar.gz"
    // gives base "archive.tar").
    const NameCase cases[] = {
        {"GetFileName", "C:\\dir\\file.txt", "file.txt"},
        {"GetFileName", "/a/b/", "b"},
        {"GetFileName", "plain", "plain"},
        {"GetBaseName", "/x/archive.tar.gz", "archive.tar"},
        {"GetBaseName", "C:\\dir\\noext", "noext"},
        {"GetExtensionName", "/x/archive.tar.gz", "gz"},
        {"GetExtensionName", "/x/none", ""},
        {"GetParentFolderName", "C:\\dir\\file.txt", "C:\\dir"},
        {"GetParentFolderName", "C:\\file.txt", "C:\\"},
        {"GetParentFolderName", "/a/b/c/", "/a/b"},
        {"GetParentFolderName", "/top", "/"},
        {"GetParentFolderName", "file.txt", ""},
        {"GetDriveName", "C:\\dir", "C:"},
        {"GetDriveName", "dir/file.txt", ""},
    };
    for (const NameCase& c : cases) {
        // Names the function and argument of a failing row in the report.
        SCOPED_TRACE(std::string(c.function) + " " + c.argument);
        EXPECT_EQ(call(fso, c.function, {QString::fromUtf8(c.argument)}).toString(), QString::fromUtf8(c.expected));
    }
    // A separator is added only when the folder part lacks one, and its style follows the folder
    // part: "C:\\a" gets a backslash.
    EXPECT_EQ(call(fso, "BuildPath", {u"/a/b", u"c.txt"}).toString(), QStringLiteral("/a/b/c.txt"));
    EXPECT_EQ(call(fso, "BuildPath", {u"/a/b/", u"c.txt"}).toString(), QStringLiteral("/a/b/c.txt"));
    EXPECT_EQ(call(fso, "BuildPath", {u"C:\\a", u"c.txt"}).toString(), QStringLiteral("C:\\a\\c.txt"));
}

TEST_F(FileSystem, AbsolutePathsResolveAgainstTheCurrentFolder)
{
    const QString saved = QDir::currentPath();
    // The current folder is restored before the assertion, so a failing check does not leave it
    // changed for later tests.
    QDir::setCurrent(dir.path());
    // "sub" and ".." cancel out, leaving x.txt in the temporary directory; "sub" does not have to
    // exist.
    const QString abs = call(fso, "GetAbsolutePathName", {u"sub\\..\\x.txt"}).toString();
    QDir::setCurrent(saved);
    EXPECT_EQ(abs, QDir(dir.path()).absoluteFilePath("x.txt"));
}

TEST_F(FileSystem, ExistenceTests)
{
    writeFile("f.txt", "x");
    QDir().mkdir(path("d"));
    EXPECT_TRUE(call(fso, "FileExists", {path("f.txt")}).toBool());
    // FileExists is false for a folder and FolderExists is false for a file.
    EXPECT_FALSE(call(fso, "FileExists", {path("d")}).toBool());
    EXPECT_TRUE(call(fso, "FolderExists", {path("d")}).toBool());
    EXPECT_FALSE(call(fso, "FolderExists", {path("f.txt")}).toBool());
    // a Windows-style separator works too
    EXPECT_TRUE(call(fso, "FileExists", {QString(path("d") + "\\..\\f.txt")}).toBool());
    // "/" counts as a drive; "Q:" does not.
    EXPECT_TRUE(call(fso, "DriveExists", {u"/"}).toBool());
    EXPECT_FALSE(call(fso, "DriveExists", {u"Q:"}).toBool());
}

TEST_F(FileSystem, FileAndFolderObjects)
{
    writeFile("dir/a.txt", "12345");
    writeFile("dir/b.log", "");
    writeFile("dir/sub/c.txt", "abc");
    Variant file = call(fso, "GetFile", {path("dir/a.txt")});
    EXPECT_EQ(call(file, "Name").toString(), QStringLiteral("a.txt"));
    EXPECT_EQ(call(file, "Path").toString(), path("dir/a.txt"));
    // An empty member name reaches the default member, which gives the same text as Path.
    EXPECT_EQ(call(file, "").toString(), path("dir/a.txt")); // default member
    EXPECT_EQ(call(file, "Size").toLong(), 5);
    EXPECT_EQ(call(file, "DateLastModified").type(), VarType::Date);
    EXPECT_EQ(call(call(file, "ParentFolder"), "Path").toString(), path("dir"));

    Variant folder = call(fso, "GetFolder", {path("dir")});
    EXPECT_EQ(call(folder, "Name").toString(), QStringLiteral("dir"));
    // 8 is 5 bytes of a.txt, 0 of b.log and 3 of sub/c.txt, so a folder's size includes its
    // subfolders.
    EXPECT_EQ(call(folder, "Size").toLong(), 8);
    Variant files = call(folder, "Files");
    // Files holds only direct children: a.txt and b.log, not sub/c.txt.
    EXPECT_EQ(call(files, "Count").toLong(), 2);
    QStringList names;
    for (const Variant& f : forEach(files))
        names << call(f, "Name").toString();
    EXPECT_EQ(names, (QStringList{"a.txt", "b.log"}));
    EXPECT_EQ(call(call(files, "Item", {u"b.log"}), "Size").toLong(), 0);
    // inspect lists Count first and, in the third entry, b.log addressed through Item.
    const auto shown = files.toObject()->inspect();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].value.toLong(), 2);
    EXPECT_EQ(shown[2].access, QStringLiteral(".Item(\"b.log\")"));
    // Files with an argument picks that file straight away.
    EXPECT_EQ(call(call(folder, "Files", {u"a.txt"}), "Size").toLong(), 5);
    Variant subs = call(folder, "SubFolders");
    ASSERT_EQ(call(subs, "Count").toLong(), 1);
    EXPECT_EQ(call(forEach(subs).at(0), "Name").toString(), QStringLiteral("sub"));
    EXPECT_FALSE(call(folder, "IsRootFolder").toBool());
    EXPECT_TRUE(call(call(fso, "GetFolder", {u"/"}), "IsRootFolder").toBool());

    // renaming through Name
    put(file.toObject(), "Name", {}, u"renamed.txt");
    EXPECT_TRUE(QFile::exists(path("dir/renamed.txt")));
    EXPECT_EQ(call(file, "Name").toString(), QStringLiteral("renamed.txt"));

    // A missing file raises 53 and a missing folder 76; a missing key in the Files collection
    // raises the same 53 as a missing file.
    EXPECT_EQ(errorOf([&] { call(fso, "GetFile", {path("dir/missing.txt")}); }), 53);
    EXPECT_EQ(errorOf([&] { call(fso, "GetFolder", {path("nowhere")}); }), 76);
    EXPECT_EQ(errorOf([&] { call(files, "Item", {u"missing"}); }), 53);
}

TEST_F(FileSystem, CopyMoveDeleteFilesWithWildcards)
{
    writeFile("src/one.txt", "1");
    writeFile("src/two.txt", "2");
    writeFile("src/three.log", "3");
    QDir().mkdir(path("dst"));

    // The wildcard picks only the .txt files, and an existing folder as destination copies into
    // it.
    call(fso, "CopyFile", {path("src/*.txt"), path("dst")});
    EXPECT_EQ(readFile("dst/one.txt"), "1");
    EXPECT_EQ(readFile("dst/two.txt"), "2");
    EXPECT_FALSE(QFile::exists(path("dst/three.log")));

    // With the overwrite argument false, an existing target raises 58; left out, it overwrites.
    EXPECT_EQ(errorOf([&] { call(fso, "CopyFile", {path("src/one.txt"), path("dst/two.txt"), false}); }), 58);
    call(fso, "CopyFile", {path("src/one.txt"), path("dst/two.txt")}); // overwrite by default
    EXPECT_EQ(readFile("dst/two.txt"), "1");
    // A trailing backslash marks the destination as a folder.
    call(fso, "CopyFile", {path("src/three.log"), QString(path("dst") + "\\")}); // into a folder
    EXPECT_EQ(readFile("dst/three.log"), "3");

    call(fso, "MoveFile", {path("src/one.txt"), path("moved.txt")});
    EXPECT_FALSE(QFile::exists(path("src/one.txt")));
    EXPECT_EQ(readFile("moved.txt"), "1");
    // MoveFile refuses to replace an existing target.
    EXPECT_EQ(errorOf([&] { call(fso, "MoveFile", {path("src/two.txt"), path("moved.txt")}); }), 58);

    call(fso, "DeleteFile", {path("dst/*.txt")});
    EXPECT_FALSE(QFile::exists(path("dst/one.txt")));
    EXPECT_TRUE(QFile::exists(path("dst/three.log")));

    // A wildcard that matches nothing raises 53, as a missing file does.
    EXPECT_EQ(errorOf([&] { call(fso, "DeleteFile", {path("dst/*.none")}); }), 53);
    EXPECT_EQ(errorOf([&] { call(fso, "CopyFile", {path("nothing.txt"), path("x.txt")}); }), 53);
    // A destination folder that does not exist raises 76.
    EXPECT_EQ(errorOf([&] { call(fso, "CopyFile", {path("moved.txt"), path("no/dir/x.txt")}); }), 76);
}

TEST_F(FileSystem, FolderOperations)
{
    Variant created = call(fso, "CreateFolder", {path("new")});
    EXPECT_EQ(call(created, "Path").toString(), path("new"));
    EXPECT_EQ(errorOf([&] { call(fso, "CreateFolder", {path("new")}); }), 58);
    // Intermediate folders are not created, so a missing "a/b" raises 76.
    EXPECT_EQ(errorOf([&] { call(fso, "CreateFolder", {path("a/b/c")}); }), 76);

    writeFile("new/inner/file.txt", "deep");
    call(fso, "CopyFolder", {path("new"), path("copy")});
    EXPECT_EQ(readFile("copy/inner/file.txt"), "deep");
    // Copying a folder into its own subtree raises 70.
    EXPECT_EQ(errorOf([&] { call(fso, "CopyFolder", {path("new"), path("new/inner/x")}); }), 70);

    call(fso, "MoveFolder", {path("copy"), path("moved")});
    EXPECT_FALSE(QFileInfo::exists(path("copy")));
    EXPECT_EQ(readFile("moved/inner/file.txt"), "deep");

    call(fso, "DeleteFolder", {path("moved")});
    EXPECT_FALSE(QFileInfo::exists(path("moved")));
    // Deleting an already deleted folder raises 76.
    EXPECT_EQ(errorOf([&] { call(fso, "DeleteFolder", {path("moved")}); }), 76);
}

TEST_F(FileSystem, TempNamesAndSpecialFolders)
{
    const QString name = call(fso, "GetTempName").toString();
    // The name is "rad" followed by five upper-case hex digits and ".tmp".
    EXPECT_TRUE(QRegularExpression("^rad[0-9A-F]{5}\\.tmp$").match(name).hasMatch()) << qPrintable(name);
    // Special folder 2 is the same folder as QDir::tempPath(); 7 lies outside the accepted values
    // and raises 5.
    EXPECT_EQ(call(call(fso, "GetSpecialFolder", {2}), "Path").toString(), QDir::tempPath());
    EXPECT_EQ(errorOf([&] { call(fso, "GetSpecialFolder", {7}); }), 5);
}

} // namespace
