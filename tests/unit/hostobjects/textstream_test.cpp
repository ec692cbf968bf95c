/*
 * Tests the FileSystemObject text streams against real files in a temporary directory. After
 * writes it checks the exact bytes on disk, and after reads the exact strings and the Line and
 * Column counters. It also covers the console reader and writer streams built from callbacks.
 * Every fixture test gets its own directory and the path t.txt, and the helpers read or overwrite
 * the file's raw bytes so tests can set up the encodings and line ends the streams must handle.
 */
#include "invoke_helpers.h"

#include "script/hostobjects/textstream.h"

#include <QFile>
#include <QTemporaryDir>

using namespace hosttest;
using orval::script::host::TextStream;

namespace {

// Mode values passed as the second argument of OpenTextFile. The value 3 is not one of them and is
// rejected further down.
constexpr int ForReading = 1, ForWriting = 2, ForAppending = 8;

class TextFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        fso = create("Scripting.FileSystemObject");
        file = dir.filePath("t.txt");
    }
    QByteArray bytes()
    {
        QFile f(file);
        // Returns a marker instead of failing, so a missing file shows up as a readable mismatch
        // in the byte comparison.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void setBytes(const QByteArray& b)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    }

    QTemporaryDir dir;
    Ref<Dispatch> fso;
    QString file;
};

TEST_F(TextFiles, WriteThenReadLineByLine)
{
    Variant out = call(fso, "CreateTextFile", {file});
    call(out, "Write", {u"first"});
    call(out, "WriteLine", {u" line"});
    call(out, "WriteBlankLines", {2});
    call(out, "WriteLine");
    call(out, "Write", {u"last, no line end"});
    EXPECT_EQ(call(out, "Line").toLong(), 5);
    call(out, "Close");
    // Written lines end with CR LF, and the final Write adds none.
    EXPECT_EQ(bytes(), QByteArray("first line\r\n\r\n\r\n\r\nlast, no line end"));

    Variant in = call(fso, "OpenTextFile", {file});
    QStringList lines;
    // AtEndOfStream turns true only after the last line, even though that line has no line end, so
    // all five lines are read.
    while (!call(in, "AtEndOfStream").toBool())
        lines << call(in, "ReadLine").toString();
    EXPECT_EQ(lines, (QStringList{"first line", "", "", "", "last, no line end"}));
    EXPECT_EQ(call(in, "Line").toLong(), 5);
    // Past the end, ReadLine raises 62 and ReadAll raises an error with the text shown.
    EXPECT_EQ(errorOf([&] { call(in, "ReadLine"); }), 62);
    EXPECT_EQ(errorTextOf([&] { call(in, "ReadAll"); }), QStringLiteral("Input past end of file"));
}

TEST_F(TextFiles, MixedLineEndsAndPartialReads)
{
    // LF and CR LF end lines for ReadLine and SkipLine. AtEndOfLine also stops at the lone CR,
    // while ReadAll returns the rest with its line ends untouched.
    setBytes("ab\ncd\r\nef\rgh");
    Variant in = call(fso, "OpenTextFile", {file, ForReading});
    EXPECT_EQ(call(in, "Read", {1}).toString(), QStringLiteral("a"));
    // Column is one-based, so after one character has been read the cursor is on column 2.
    EXPECT_EQ(call(in, "Column").toLong(), 2);
    EXPECT_EQ(call(in, "ReadLine").toString(), QStringLiteral("b"));
    call(in, "SkipLine");
    EXPECT_EQ(call(in, "Line").toLong(), 3);
    call(in, "Skip", {1});
    EXPECT_FALSE(call(in, "AtEndOfLine").toBool());
    EXPECT_EQ(call(in, "Read", {1}).toString(), QStringLiteral("f"));
    EXPECT_TRUE(call(in, "AtEndOfLine").toBool());
    EXPECT_EQ(call(in, "ReadAll").toString(), QStringLiteral("\rgh"));
    EXPECT_TRUE(call(in, "AtEndOfStream").toBool());
}

TEST_F(TextFiles, AppendingAndModes)
{
    setBytes("one\r\n");
    Variant app = call(fso, "OpenTextFile", {file, ForAppending});
    call(app, "WriteLine", {u"two"});
    // An appending stream is write-only, so reading from it fails. After Close, any write fails
    // with a different error.
    EXPECT_EQ(errorOf([&] { call(app, "ReadLine"); }), 54);
    call(app, "Close");
    EXPECT_EQ(bytes(), QByteArray("one\r\ntwo\r\n"));
    EXPECT_EQ(errorOf([&] { call(app, "WriteLine", {u"x"}); }), 52);

    // ForWriting truncates the existing file rather than appending to it.
    Variant w = call(fso, "OpenTextFile", {file, ForWriting});
    call(w, "Write", {u"replaced"});
    call(w, "Close");
    EXPECT_EQ(bytes(), QByteArray("replaced"));

    Variant r = call(fso, "OpenTextFile", {file});
    EXPECT_EQ(errorOf([&] { call(r, "Write", {u"x"}); }), 54);
}

TEST_F(TextFiles, OpenErrorsAndCreateFlag)
{
    const QString missing = dir.filePath("missing.txt");
    // Without the create flag, both reading and writing need the file to exist. With the flag, a
    // missing parent directory still fails, and mode 3 is refused.
    EXPECT_EQ(errorOf([&] { call(fso, "OpenTextFile", {missing}); }), 53);
    EXPECT_EQ(errorOf([&] { call(fso, "OpenTextFile", {missing, ForWriting}); }), 53);
    EXPECT_EQ(errorOf([&] { call(fso, "OpenTextFile", {dir.filePath("no/dir/x.txt"), ForWriting, true}); }), 76);
    EXPECT_EQ(errorOf([&] { call(fso, "OpenTextFile", {file, 3, true}); }), 5);
    Variant created = call(fso, "OpenTextFile", {missing, ForWriting, true});
    call(created, "Close");
    EXPECT_TRUE(QFile::exists(missing));
    // CreateTextFile with overwrite set to false refuses a file that already exists, even an empty
    // one.
    EXPECT_EQ(errorOf([&] { call(fso, "CreateTextFile", {missing, false}); }), 58);
    // an empty file is at its end at once
    Variant empty = call(fso, "OpenTextFile", {missing});
    EXPECT_TRUE(call(empty, "AtEndOfStream").toBool());
}

TEST_F(TextFiles, UnicodeAndUtf8Text)
{
    // The arguments are path, overwrite and unicode. Unicode output is UTF-16 little-endian with a
    // byte-order mark, so é is written as E9 00 and 中 as 2D 4E.
    Variant u = call(fso, "CreateTextFile", {file, true, true});
    call(u, "Write", {u"\u00e9\u4e2d"});
    call(u, "Close");
    EXPECT_EQ(bytes(), QByteArray("\xFF\xFE\xE9\x00\x2D\x4E", 6));
    // the mark tells the reader, whatever format it asks for
    EXPECT_EQ(call(call(fso, "OpenTextFile", {file}), "ReadAll").toString(), QStringLiteral("\u00e9\u4e2d"));

    // A UTF-8 byte-order mark selects UTF-8 decoding. Without a mark, bytes that are not valid
    // UTF-8 are read as Latin-1, where E9 is é.
    setBytes("\xEF\xBB\xBF" "caf\xC3\xA9");
    EXPECT_EQ(call(call(fso, "OpenTextFile", {file}), "ReadAll").toString(), QStringLiteral("caf\u00e9"));
    setBytes("caf\xE9"); // not UTF-8: read as Latin-1
    EXPECT_EQ(call(call(fso, "OpenTextFile", {file}), "ReadAll").toString(), QStringLiteral("caf\u00e9"));
}

TEST_F(TextFiles, LargeFilesReadAcrossChunkBoundaries)
{
    // Lines of odd byte lengths with two-, three- and four-byte characters, so that chunk
    // ends fall inside characters and inside CR LF pairs.
    QStringList lines;
    // 9000 lines take the file well past three 64 KiB blocks. The x padding of 0 to 6 characters
    // changes each line's length, so the boundaries fall at varying offsets within characters and
    // line ends.
    for (int i = 0; i < 9000; ++i)
        lines << QStringLiteral("%1 caf\u00e9 \u4e2d\U0001F600 %2").arg(i).arg(QString(i % 7, QLatin1Char('x')));
    const QString text = lines.join(QStringLiteral("\r\n"));
    for (bool unicode : {false, true}) {
        SCOPED_TRACE(unicode ? "UTF-16" : "UTF-8");
        Variant out = call(fso, "CreateTextFile", {file, true, unicode});
        call(out, "Write", {text});
        call(out, "Close");
        ASSERT_GT(bytes().size(), 3 * 64 * 1024);
        // The fourth argument sets the format explicitly: -1 for the Unicode run and 0 for the
        // other. The final ReadAll uses a default open and relies on detecting the format instead.
        Variant in = call(fso, "OpenTextFile", {file, ForReading, false, unicode ? -1 : 0});
        QStringList read;
        while (!call(in, "AtEndOfStream").toBool())
            read << call(in, "ReadLine").toString();
        EXPECT_EQ(read, lines);
        // Line stays at 9000 after the last ReadLine because the final line has no line end to
        // move past.
        EXPECT_EQ(call(in, "Line").toLong(), 9000);
        EXPECT_EQ(call(call(fso, "OpenTextFile", {file}), "ReadAll").toString(), text);
    }
}

TEST(ConsoleStreams, ReaderPullsLinesOnDemand)
{
    QStringList input{"alpha", "beta"};
    int pulls = 0;
    // The callback is asked for one line per pull and returns false once input runs out. The pull
    // count shows that lines are fetched only when a read needs them.
    Ref<TextStream> in = TextStream::reader([&](QString& line) {
        ++pulls;
        if (input.isEmpty())
            return false;
        line = input.takeFirst();
        return true;
    });
    Ref<Dispatch> d(in.get());
    EXPECT_EQ(call(d, "ReadLine").toString(), QStringLiteral("alpha"));
    EXPECT_EQ(pulls, 1);
    EXPECT_FALSE(call(d, "AtEndOfStream").toBool());
    // ReadAll on a console reader ends each remaining line with LF, the trailing one included.
    EXPECT_EQ(call(d, "ReadAll").toString(), QStringLiteral("beta\n"));
    EXPECT_TRUE(call(d, "AtEndOfStream").toBool());

    QString written;
    Ref<TextStream> out = TextStream::writer([&](const QString& t) { written += t; });
    Ref<Dispatch> o(out.get());
    call(o, "WriteLine", {u"x"});
    call(o, "Write", {int32_t(5)});
    // The writer ends WriteLine output with LF and writes a number as its text.
    EXPECT_EQ(written, QStringLiteral("x\n5"));
}

} // namespace
