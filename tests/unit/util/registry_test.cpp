/*
 * Exercises the registry store's key and value calls within one process. It covers missing data
 * read as defaults, keys created with their parents, and case-insensitive paths and names that
 * keep their first spelling. It also covers type errors, read-only handles, deleting values and
 * subtrees, and separate hives. Later tests look at the JSON file behind the store: its layout,
 * hand edits, folder permissions, damaged content moved aside with a single warning, concurrent
 * threads, and a FIFO, symlink or leftover temporary file at the settings path. The fixture gives
 * each test a fresh file, so no test depends on another's data.
 */
#include "registry_fixture.h"

#include "util/registry.h"
#include "util/trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <chrono>
#include <future>
#include <sys/stat.h>

namespace {

// Evaluated once at static initialisation; the test that opens a key for writing expects its
// ancestors to include a key directly under Software.
const QString kRoot = OrvalRegistryRoot();

using Registry = RegistryFixture;

// ASSERT_TRUE in a void helper only returns from the helper, so a failed open marks the test
// failed while the caller goes on. Truncate drops earlier content, and the QFile destructor closes
// the file.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TEST_F(Registry, MissingKeysAndValuesReadAsDefaults)
{
    const TRegistryKey key = TRegistryKey::openRead(RegHive::CurrentUser, kRoot + "\\Options");
    EXPECT_FALSE(key.exists());
    EXPECT_FALSE(key.valueExists("MRU"));
    EXPECT_EQ(key.valueType("MRU"), RegValueType::None);
    EXPECT_EQ(key.readString("MRU"), QString());
    EXPECT_EQ(key.readString("MRU", "fallback"), QStringLiteral("fallback"));
    EXPECT_EQ(key.readInteger("ToolTipDelay", 500), 500);
    EXPECT_TRUE(key.readBool("ShowToolTip", true));
    EXPECT_TRUE(key.subKeyNames().isEmpty());
    EXPECT_EQ(TRegistry::readInteger(RegHive::CurrentUser, kRoot, "x", 42), 42);
    // reading never creates anything
    EXPECT_FALSE(QFile::exists(file));
    // Nor does reading make the top-level key appear.
    EXPECT_FALSE(TRegistry::keyExists(RegHive::CurrentUser, "Software"));
}

TEST_F(Registry, OpenForWritingCreatesTheKeyAndItsParents)
{
    // openWrite builds the missing parent keys in the same call and writes the file before any
    // value is stored.
    const TRegistryKey key = TRegistryKey::openWrite(RegHive::CurrentUser, kRoot + "\\Desktops\\Mine");
    EXPECT_TRUE(key.exists());
    EXPECT_TRUE(TRegistry::keyExists(RegHive::CurrentUser, kRoot + "\\Desktops"));
    // Paths match without regard to case, so this lowercase spelling finds an ancestor of kRoot.
    EXPECT_TRUE(TRegistry::keyExists(RegHive::CurrentUser, "software\\pelcorasoft"));
    EXPECT_FALSE(TRegistry::keyExists(RegHive::ClassesRoot, kRoot));
    EXPECT_TRUE(QFile::exists(file));
}

// One value written under one spelling of its name and read back under another; isString picks
// whether text or number is used, and the other field is ignored.
struct RoundTrip {
    const char* writtenName;
    const char* readName;
    bool isString;
    const char* text;
    qint32 number;
};

TEST_F(Registry, ValuesRoundTripWithCaseInsensitiveNames)
{
    // Covers the key's unnamed value (empty name), an empty string, the lowest qint32, non-ASCII
    // names whose case folds (é to É), and a backslash inside a value name, which is not split as
    // a path.
    const RoundTrip cases[] = {
        {"MRU", "mru", true, "C:\\a.vbs|C:\\b.js", 0},
        {"", "", true, "default value of the key", 0},
        {"EvaluateTimeOut", "EVALUATETIMEOUT", false, nullptr, 4000},
        {"Negative", "negative", false, nullptr, -123456},
        {"Limit", "LIMIT", false, nullptr, std::numeric_limits<qint32>::min()},
        {"Empty", "EMPTY", true, "", 0},
        {"Unicode \u00e9", "UNICODE \u00c9", true, "\u00fcber \u4e2d", 0},
        {"with\\backslash", "WITH\\BACKSLASH", true, "value names may hold a backslash", 0},
    };
    const TRegistryKey w = TRegistryKey::openWrite(RegHive::CurrentUser, kRoot + "\\Options");
    for (const RoundTrip& c : cases) {
        if (c.isString)
            w.writeString(QString::fromUtf8(c.writtenName), QString::fromUtf8(c.text));
        else
            w.writeInteger(QString::fromUtf8(c.writtenName), c.number);
    }
    // The read handle opens the upper-cased spelling of the path, so key paths are matched without
    // case too.
    const TRegistryKey r = TRegistryKey::openRead(RegHive::CurrentUser, kRoot.toUpper() + "\\OPTIONS");
    for (const RoundTrip& c : cases) {
        const QString name = QString::fromUtf8(c.readName);
        SCOPED_TRACE(c.writtenName);
        ASSERT_TRUE(r.valueExists(name));
        if (c.isString) {
            EXPECT_EQ(r.valueType(name), RegValueType::String);
            // The default "unused" shows that a stored value wins over the default, even the empty
            // string.
            EXPECT_EQ(r.readString(name, "unused"), QString::fromUtf8(c.text));
        } else {
            EXPECT_EQ(r.valueType(name), RegValueType::Integer);
            EXPECT_EQ(r.readInteger(name, 7), c.number);
        }
    }
    QStringList expectedNames;
    for (const RoundTrip& c : cases)
        expectedNames << QString::fromUtf8(c.writtenName);
    // Names come back in their written spelling; both lists are sorted so the result does not
    // depend on the store's order.
    QStringList names = r.valueNames();
    names.sort();
    expectedNames.sort();
    EXPECT_EQ(names, expectedNames);
}

TEST_F(Registry, NamesKeepTheirFirstSpelling)
{
    const TRegistryKey w = TRegistryKey::openWrite(RegHive::CurrentUser, "Software\\MixedCase");
    w.writeInteger("AutoBreak", 1);
    // The second write in another case replaces the value 1 with 0 but keeps the spelling
    // "AutoBreak" from the first write.
    w.writeInteger("AUTOBREAK", 0);
    // Opening the path in different case adds only Sub; the existing keys keep their spelling.
    TRegistryKey::openWrite(RegHive::CurrentUser, "SOFTWARE\\mixedcase\\Sub");
    EXPECT_EQ(w.valueNames(), QStringList{"AutoBreak"});
    EXPECT_EQ(w.readInteger("autobreak", 5), 0);
    // An empty path lists the hive's top-level keys.
    EXPECT_EQ(TRegistry::subKeyNames(RegHive::CurrentUser, QString()), QStringList{"Software"});
    EXPECT_EQ(TRegistry::subKeyNames(RegHive::CurrentUser, "software"), QStringList{"MixedCase"});
}

TEST_F(Registry, OtherTypeIsARegistryError)
{
    const TRegistryKey w = TRegistryKey::openWrite(RegHive::CurrentUser, kRoot);
    // "12" stays a string: the two types are not converted into each other, so a typed read of the
    // other kind throws.
    w.writeString("Text", "12");
    w.writeInteger("Number", 12);
    EXPECT_THROW(w.readInteger("Text"), ERegistryException);
    EXPECT_THROW(w.readBool("Text"), ERegistryException);
    EXPECT_THROW(w.readString("Number"), ERegistryException);
    // Caught through the base Exception, className still gives the derived name.
    try {
        w.readString("Number");
    } catch (const Exception& e) {
        EXPECT_STREQ(e.className(), "ERegistryException");
    }
    // the one-call helpers give the default and trace the failure
    QStringList lines;
    // SetTraceSink returns the sink it replaces, which is put back below so later tests see the
    // original.
    const TraceSink previous = SetTraceSink([&](const QString& l) { lines << l; });
    EXPECT_EQ(TRegistry::readInteger(RegHive::CurrentUser, kRoot, "Text", 99), 99);
    EXPECT_EQ(TRegistry::readString(RegHive::CurrentUser, kRoot, "Number", "d"), QStringLiteral("d"));
    SetTraceSink(previous);
    // One trace line per failed helper call, in the form "Class.method
    // Raised.ExceptionClass:message".
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("TRegistry.readInteger Raised.ERegistryException:")) << qPrintable(lines[0]);
    // a value may change its type by being written again
    w.writeInteger("Text", 3);
    EXPECT_EQ(w.readInteger("Text"), 3);
}

TEST_F(Registry, ReadOnlyKeysRefuseWrites)
{
    TRegistryKey::openWrite(RegHive::CurrentUser, kRoot);
    // A handle from openRead refuses writes and deletions with ERegistryException even though the
    // key exists, and so does a default-constructed TRegistryKey.
    const TRegistryKey r = TRegistryKey::openRead(RegHive::CurrentUser, kRoot);
    EXPECT_THROW(r.writeString("a", "b"), ERegistryException);
    EXPECT_THROW(r.deleteValue("a"), ERegistryException);
    EXPECT_THROW(r.deleteSubKey("x"), ERegistryException);
    EXPECT_THROW(TRegistryKey().writeInteger("a", 1), ERegistryException);
    // The refused write left no value behind.
    EXPECT_FALSE(r.valueExists("a"));
}

TEST_F(Registry, DeleteValuesAndKeyTrees)
{
    const TRegistryKey desktops = TRegistryKey::openWrite(RegHive::CurrentUser, kRoot + "\\Desktops");
    desktops.writeString("current_desktop", "Debug");
    // openSubKeyWrite takes a relative path of several levels and creates Debug, Layout and Deep
    // below Desktops.
    desktops.openSubKeyWrite("Debug\\Layout\\Deep").writeInteger("x", 1);
    desktops.openSubKeyWrite("Edit").writeInteger("y", 2);
    // Only direct children are listed, not Layout or Deep.
    EXPECT_EQ(desktops.subKeyNames(), (QStringList{"Debug", "Edit"}));

    // The name matches without case; true means a value was removed, so the repeat call returns
    // false.
    EXPECT_TRUE(desktops.deleteValue("CURRENT_desktop"));
    EXPECT_FALSE(desktops.deleteValue("current_desktop"));
    EXPECT_FALSE(desktops.valueExists("current_desktop"));

    // deleteKey removes the key together with all its subkeys.
    EXPECT_TRUE(TRegistry::deleteKey(RegHive::CurrentUser, kRoot + "\\desktops\\DEBUG"));
    EXPECT_FALSE(TRegistry::keyExists(RegHive::CurrentUser, kRoot + "\\Desktops\\Debug\\Layout\\Deep"));
    EXPECT_FALSE(TRegistry::keyExists(RegHive::CurrentUser, kRoot + "\\Desktops\\Debug"));
    EXPECT_EQ(desktops.subKeyNames(), QStringList{"Edit"});
    EXPECT_FALSE(TRegistry::deleteKey(RegHive::CurrentUser, kRoot + "\\Desktops\\Debug"));
    // A delete under a path that does not exist returns false and creates none of its levels.
    EXPECT_FALSE(TRegistry::deleteValue(RegHive::CurrentUser, "No\\Such\\Key", "v"));
    EXPECT_FALSE(TRegistry::keyExists(RegHive::CurrentUser, "No")); // not created by the delete

    // a hive cannot go
    EXPECT_FALSE(TRegistry::deleteKey(RegHive::CurrentUser, "\\"));
    EXPECT_TRUE(TRegistry::keyExists(RegHive::CurrentUser, kRoot));

    // writing through a key object whose key was deleted meanwhile brings it back
    EXPECT_TRUE(TRegistry::deleteKey(RegHive::CurrentUser, kRoot + "\\Desktops"));
    // A handle whose key was deleted reports that the key no longer exists but can still be
    // written through.
    EXPECT_FALSE(desktops.exists());
    desktops.writeString("current_desktop", "Again");
    EXPECT_EQ(TRegistry::readString(RegHive::CurrentUser, kRoot + "\\Desktops", "current_desktop"),
              QStringLiteral("Again"));
}

TEST_F(Registry, HivesAreSeparateAndLeadingBackslashIsIgnored)
{
    // The leading backslash is dropped, so the read below without it finds the same key.
    ASSERT_TRUE(TRegistry::writeInteger(RegHive::CurrentUser,
                                        "\\Software\\Microsoft\\Windows Script\\Settings", "JITDebug", 1));
    ASSERT_TRUE(TRegistry::writeString(RegHive::ClassesRoot, ".vbs", "", "VBSFile"));
    EXPECT_EQ(TRegistry::readInteger(RegHive::CurrentUser, "Software\\Microsoft\\Windows Script\\Settings",
                                     "JITDebug"),
              1);
    // Leading and trailing backslashes and letter case are all ignored.
    EXPECT_EQ(TRegistry::readString(RegHive::ClassesRoot, "\\.VBS\\", ""), QStringLiteral("VBSFile"));
    // Each hive has its own keys: neither value is visible from the other hive.
    EXPECT_FALSE(TRegistry::valueExists(RegHive::CurrentUser, ".vbs", ""));
    EXPECT_FALSE(TRegistry::valueExists(RegHive::ClassesRoot, "Software\\Microsoft\\Windows Script\\Settings",
                                        "JITDebug"));
}

TEST_F(Registry, FileIsReadableJsonAndOutsideChangesAreSeen)
{
    TRegistry::writeString(RegHive::CurrentUser, kRoot + "\\Options", "MRU", "a.vbs");
    TRegistry::writeBool(RegHive::CurrentUser, kRoot + "\\Options\\Debugger", "AutoBreak", true);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is a JSON object whose "keys" member maps "HIVE\path" to an object of value names
    // and values.
    const QJsonObject keys = QJsonDocument::fromJson(f.readAll()).object().value("keys").toObject();
    f.close();
    EXPECT_EQ(keys.value("HKEY_CURRENT_USER\\" + kRoot + "\\Options").toObject().value("MRU").toString(),
              QStringLiteral("a.vbs"));
    // A bool is stored as the number 1: toInt on a JSON true would give 0.
    EXPECT_EQ(keys.value("HKEY_CURRENT_USER\\" + kRoot + "\\Options\\Debugger")
                  .toObject()
                  .value("AutoBreak")
                  .toInt(),
              1);

    // a person edits the file; the next read sees it, and an unsigned 32-bit number is kept
    writeFile(file, R"({"keys": {"HKEY_CURRENT_USER\\Software\\Edited": {"Mask": 4294967295, "S": "x"},
                                 "hkey_classes_root\\.js": {"": "JSFile"}}})");
    // 4294967295 fits in 32 unsigned bits and reads back as the qint32 with the same bits, -1. The
    // lowercase hive name in the second key is accepted too.
    EXPECT_EQ(TRegistry::readInteger(RegHive::CurrentUser, "Software\\Edited", "Mask"), -1);
    EXPECT_EQ(TRegistry::readString(RegHive::ClassesRoot, ".js", ""), QStringLiteral("JSFile"));
    // The edit replaced the whole file, so the keys written earlier are gone.
    EXPECT_FALSE(TRegistry::keyExists(RegHive::CurrentUser, kRoot));
    // and a write keeps what the person put there
    TRegistry::writeString(RegHive::CurrentUser, "Software\\Edited", "T", "y");
    // The write merged into the hand-edited content instead of replacing it.
    EXPECT_EQ(TRegistry::readString(RegHive::CurrentUser, "Software\\Edited", "S"), QStringLiteral("x"));
}

TEST_F(Registry, PermissionsOfAnExistingFolderAreLeftAlone)
{
    // Owner rwx, group and other r-x: a folder open to others, which the store must not tighten.
    const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                          | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                          | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), open));
    ASSERT_TRUE(TRegistry::writeInteger(RegHive::CurrentUser, "Software\\P", "v", 1));
    // 0x7077 keeps the owner, group and other bits of QFileDevice::Permissions and drops the
    // 0x0700 user bits, which describe the current user rather than the folder.
    EXPECT_EQ(QFileInfo(dir.path()).permissions() & 0x7077, open & 0x7077);

    // a folder the store makes itself is private
    const QString nested = dir.filePath("made/by/store/registry.json");
    // Points the store at a path whose folders do not exist yet; TearDown restores the variable
    // afterwards.
    qputenv("ORVAL_REGISTRY_FILE", nested.toLocal8Bit());
    ASSERT_TRUE(TRegistry::writeInteger(RegHive::CurrentUser, "Software\\P", "v", 1));
    // 0x0077 covers every group and other bit, so both the created folder and the file must grant
    // none.
    EXPECT_EQ(QFileInfo(QFileInfo(nested).absolutePath()).permissions() & 0x0077, 0);
    EXPECT_EQ(QFileInfo(nested).permissions() & 0x0077, 0);
}

// name becomes the test-name suffix; text is written as the whole content of the file.
struct DamageCase {
    const char* name;
    const char* text;
};

class RegistryDamage : public RegistryFixture, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(RegistryDamage, FileIsSetAsideWithOneWarning)
{
    writeFile(file, GetParam().text);
    ::testing::internal::CaptureStderr();
    // Three calls each meet the damaged file while stderr is captured across all of them.
    EXPECT_TRUE(TRegistry::valueNames(RegHive::CurrentUser, "Software\\A").isEmpty());
    EXPECT_FALSE(TRegistry::keyExists(RegHive::CurrentUser, "Software"));
    EXPECT_EQ(TRegistry::readInteger(RegHive::CurrentUser, "Software\\A", "v", 5), 5);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Warning: the settings file"), std::string::npos) << err;
    // Searching from offset 1 skips a warning that starts the output, so any further "Warning"
    // fails the test.
    EXPECT_EQ(err.find("Warning", 1), std::string::npos) << "warned more than once: " << err;

    // The damaged file is renamed to a sibling starting "registry.json.damaged-". Exactly one such
    // file holds the original bytes, and the settings path itself is gone.
    const QStringList aside = QDir(dir.path()).entryList({"registry.json.damaged-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dir.filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(GetParam().text));
    EXPECT_FALSE(QFile::exists(file));

    // the store works on from empty
    EXPECT_TRUE(TRegistry::writeInteger(RegHive::CurrentUser, "Software\\A", "v", 6));
    EXPECT_EQ(TRegistry::readInteger(RegHive::CurrentUser, "Software\\A", "v"), 6);
}

// Besides broken JSON, content that parses but does not fit the layout counts as damage. That
// covers a top-level array, an unknown hive, an array value, a fraction, and 4294967296. That last
// number is 2^32, one past the largest unsigned 32-bit value accepted earlier.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryDamage,
    ::testing::Values(DamageCase{"Truncated", R"({"keys": {"HKEY_CURRENT_USER\\Software\\A": {"v": 1)"},
                      DamageCase{"Binary", "\x01\x02garbage\xff"},
                      DamageCase{"NotAnObject", "[1, 2, 3]"},
                      DamageCase{"UnknownHive", R"({"keys": {"HKEY_LOCAL_MACHINE\\X": {}}})"},
                      DamageCase{"BadValue", R"({"keys": {"HKEY_CURRENT_USER\\X": {"v": [1]}}})"},
                      DamageCase{"FractionalNumber", R"({"keys": {"HKEY_CURRENT_USER\\X": {"v": 1.5}}})"},
                      DamageCase{"TooLarge", R"({"keys": {"HKEY_CURRENT_USER\\X": {"v": 4294967296}}})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Registry, DamagedFileMetByAWriteIsSetAsideToo)
{
    writeFile(file, "{ not json");
    ::testing::internal::CaptureStderr();
    // A write as the first access sets the damaged file aside, still succeeds, and leaves only its
    // own value.
    EXPECT_TRUE(TRegistry::writeString(RegHive::CurrentUser, "Software\\A", "v", "w"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Warning: the settings file"), std::string::npos) << err;
    EXPECT_EQ(QDir(dir.path()).entryList({"registry.json.damaged-*"}, QDir::Files).size(), 1);
    EXPECT_EQ(TRegistry::valueNames(RegHive::CurrentUser, "Software\\A"), QStringList{"v"});
}

TEST_F(Registry, EmptyFileIsAnEmptyStore)
{
    // An empty file is read as an empty store: no warning, and it is not moved aside.
    writeFile(file, "");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(TRegistry::keyExists(RegHive::CurrentUser, "Software"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(QFile::exists(file));
}

// Four threads each write 25 distinct names t<thread>_<i> to one key; 100 names afterwards means
// no thread's write replaced another's.
TEST_F(Registry, ThreadsWritingAtOnceKeepAllValues)
{
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([t] {
            const TRegistryKey key = TRegistryKey::openWrite(RegHive::CurrentUser, "Software\\Threads");
            for (int i = 0; i < 25; ++i)
                key.writeInteger(QStringLiteral("t%1_%2").arg(t).arg(i), i);
        }));
        threads.back()->start();
    }
    for (auto& th : threads)
        ASSERT_TRUE(th->wait(60000));
    EXPECT_EQ(TRegistry::valueNames(RegHive::CurrentUser, "Software\\Threads").size(), 100);
}

} // namespace

// What may be found at the settings path besides a settings file.
TEST_F(Registry, AFifoAtThePathIsNeitherWaitedOnNorReplaced)
{
    // A FIFO at the settings path: opening it for reading could block until some writer appears.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    ::testing::internal::CaptureStderr();
    // On its own thread: a read that waits for a writer must fail the test, not hang it.
    auto reading = std::async(std::launch::async,
                              [] { return TRegistry::readInteger(RegHive::CurrentUser, "Software\\A", "v", 5); });
    // If the read blocks, this assertion fails after 20 seconds instead of the test hanging.
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the read waited on the FIFO";
    // The read treats the FIFO as unusable and returns the default 5.
    EXPECT_EQ(reading.get(), 5);
    // The write is refused with false rather than replacing the FIFO.
    EXPECT_FALSE(TRegistry::writeInteger(RegHive::CurrentUser, "Software\\A", "v", 6));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
    struct stat st;
    // lstat does not follow links, so this checks that the path itself is still the FIFO.
    ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(Registry, ALinkAtThePathIsReplacedNotWrittenThrough)
{
    const QString target = dir.filePath(QStringLiteral("someone-elses.json"));
    writeFile(target, R"({"keys": {"HKEY_CURRENT_USER\\Software\\A": {"v": 1}}})");
    ASSERT_TRUE(QFile::link(target, file));
    // The write replaces the symlink with a regular file instead of writing into the target, whose
    // bytes stay as they were.
    EXPECT_TRUE(TRegistry::writeInteger(RegHive::CurrentUser, "Software\\A", "v", 2));
    QFile other(target);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray(R"({"keys": {"HKEY_CURRENT_USER\\Software\\A": {"v": 1}}})"));
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_EQ(TRegistry::readInteger(RegHive::CurrentUser, "Software\\A", "v"), 2);
}

TEST_F(Registry, TemporaryFilesOfAKilledWriterAreRemovedByTheNextWrite)
{
    // A leftover named like the store's temporary files: the settings name, ".tmp-", then two
    // numbers.
    const QString left = file + QStringLiteral(".tmp-999999-1");
    writeFile(left, "{ half written");
    // The next write clears such leftovers; afterwards nothing matches registry.json.tmp-*,
    // including any file the write itself used.
    EXPECT_TRUE(TRegistry::writeInteger(RegHive::CurrentUser, "Software\\A", "v", 3));
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_EQ(QDir(dir.path()).entryList({"registry.json.tmp-*"}, QDir::Files).size(), 0);
    EXPECT_EQ(TRegistry::readInteger(RegHive::CurrentUser, "Software\\A", "v"), 3);
}
