/*
 * Implements TextStream over three kinds of source and sink. A reading stream keeps unconsumed
 * text in text_ from pos_ on. fill asks more_ for pieces until enough is held; more_ is a file
 * reader, a console line source or a chunk source. consume moves pos_ forward and keeps the line
 * and column counts. findLineEnd and consumeLineEnd build on these two for ReadLine and SkipLine.
 * Writing goes either to push_ (host streams) or to file_, encoded as UTF-16 LE or UTF-8. invoke
 * checks the argument count, the open state and the mode before each member acts.
 */
#include "script/hostobjects/textstream.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace orval::script::host {

namespace {

// The values are the ids that members() returns and that invoke switches on.
enum Member {
    ReadLine, ReadAll, Read, Write, WriteLine, WriteBlankLines, Skip, SkipLine, AtEndOfStream,
    AtEndOfLine, Line, Column, Close
};

const MemberTable& members()
{
    static const MemberTable table{
        {"ReadLine", ReadLine},   {"ReadAll", ReadAll},       {"Read", Read},
        {"Write", Write},         {"WriteLine", WriteLine},   {"WriteBlankLines", WriteBlankLines},
        {"Skip", Skip},           {"SkipLine", SkipLine},     {"AtEndOfStream", AtEndOfStream},
        {"AtEndOfLine", AtEndOfLine}, {"Line", Line},         {"Column", Column},
        {"Close", Close}};
    return table;
}

// The number of bytes taken from a file per pull.
constexpr qint64 kChunk = 64 * 1024;

enum class FileEncoding { Unknown, Utf8, Utf16LE, Latin1 };

// Bytes at the end of `bytes` that start a character the chunk does not finish.
qsizetype unfinishedTail(const QByteArray& bytes, FileEncoding encoding)
{
    // For UTF-16, an odd byte is held back, plus a final high surrogate. For example, with 5 bytes
    // where bytes 2 and 3 hold 0xD83D, the tail is 3.
    const qsizetype n = bytes.size();
    if (encoding == FileEncoding::Utf16LE) {
        qsizetype tail = n % 2;
        if (n - tail >= 2) {
            const uint16_t last = uint8_t(bytes[n - tail - 2]) | (uint16_t(uint8_t(bytes[n - tail - 1])) << 8);
            if (last >= 0xD800 && last <= 0xDBFF) // first half of a surrogate pair
                tail += 2;
        }
        return tail;
    }
    if (encoding != FileEncoding::Utf8)
        return 0;
    // For UTF-8, looks back at most four bytes for a lead byte. For example, a chunk ending in E2
    // 82 finds the 3-byte lead E2 at n-2, and 2 bytes are held back. A complete or single-byte
    // character gives 0.
    for (qsizetype i = n - 1; i >= 0 && i >= n - 4; --i) {
        const uint8_t b = uint8_t(bytes[i]);
        if ((b & 0xC0) == 0x80)
            continue; // continuation byte: look further back for the lead
        const int length = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
        return i + length > n ? n - i : 0;
    }
    return 0;
}

// Reads a file a chunk at a time, so that a large file read line by line is never held
// whole. The encoding is settled by the first chunk: a byte-order mark, the Unicode flag,
// or else UTF-8 when that chunk is valid UTF-8 and Latin-1 when it is not. A character cut
// by a chunk's end is carried over to the next chunk.
std::function<bool(QString&)> fileReader(std::unique_ptr<QFile> file, bool unicode)
{
    // Shared through a pointer so that every copy of the returned function advances the same file
    // and carry.
    struct State {
        std::unique_ptr<QFile> file;
        FileEncoding encoding = FileEncoding::Unknown;
        QByteArray carry;
    };
    auto state = std::make_shared<State>();
    state->file = std::move(file);
    return [state, unicode](QString& chunk) {
        if (!state->file)
            return false;
        // Bytes held back last time go in front, so a split character is whole again.
        QByteArray bytes = state->carry + state->file->read(kChunk);
        state->carry.clear();
        // Checked after the read: true when this chunk reaches the end of the file.
        const bool last = state->file->atEnd();
        if (state->encoding == FileEncoding::Unknown) {
            // The mark is looked for only on the first call. The stream starts with an empty
            // carry, so this sees the file's first bytes.
            if (bytes.startsWith("\xFF\xFE")) {
                state->encoding = FileEncoding::Utf16LE;
                bytes.remove(0, 2);
            } else if (bytes.startsWith("\xEF\xBB\xBF")) {
                state->encoding = FileEncoding::Utf8;
                bytes.remove(0, 3);
            } else if (unicode) {
                state->encoding = FileEncoding::Utf16LE;
            } else {
                state->encoding = FileEncoding::Utf8;
                // The held-back tail is left out of the probe, so a character cut at the 64 KiB
                // boundary is not taken as invalid UTF-8. Only this first chunk is probed; later
                // chunks keep the encoding settled here.
                const qsizetype tail = last ? 0 : unfinishedTail(bytes, FileEncoding::Utf8);
                QStringDecoder probe(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                // The decoding runs when the result is taken as a string.
                const QString probed = probe.decode(QByteArrayView(bytes).first(bytes.size() - tail));
                Q_UNUSED(probed);
                if (probe.hasError())
                    state->encoding = FileEncoding::Latin1;
            }
        }
        // With the file released, the next call returns false at once.
        if (last)
            state->file.reset();
        // Nothing is held back from the last chunk, since no chunk will follow to finish it.
        if (!last) {
            const qsizetype tail = unfinishedTail(bytes, state->encoding);
            state->carry = bytes.right(tail);
            bytes.chop(tail);
        }
        if (bytes.isEmpty() && last)
            return false;
        if (state->encoding == FileEncoding::Latin1) {
            chunk = QString::fromLatin1(bytes);
        } else {
            // A stateless decoder per chunk is enough, because the carry keeps each chunk to whole
            // characters.
            QStringDecoder decoder(state->encoding == FileEncoding::Utf16LE ? QStringDecoder::Utf16LE
                                                                           : QStringDecoder::Utf8,
                                   QStringDecoder::Flag::Stateless);
            chunk = decoder.decode(bytes);
        }
        return true;
    };
}

} // namespace

// Checks run in this order: mode and format arguments, path is a directory, parent folder exists,
// then file exists. Format -1 is Unicode; -2 and 0 are both read and written as UTF-8.
Ref<TextStream> TextStream::openFile(const QString& path, IOMode mode, bool create, int format)
{
    if (mode != IOMode::ForReading && mode != IOMode::ForWriting && mode != IOMode::ForAppending)
        raise(err::InvalidCall);
    if (format < -2 || format > 0)
        raise(err::InvalidCall);
    const QFileInfo info(path);
    if (info.isDir())
        raise(err::PermissionDenied);
    if (!info.absoluteDir().exists())
        raise(err::PathNotFound);
    const bool exists = info.exists();
    if (!exists && !create)
        raise(err::FileNotFound);

    Ref<TextStream> stream(new TextStream());
    stream->mode_ = mode;
    stream->unicode_ = format == -1;
    auto file = std::make_unique<QFile>(path);
    if (mode == IOMode::ForReading) {
        // This stream has no more_, so it is at its end at once and ReadLine raises
        // InputPastEndOfFile.
        if (!exists) {
            // Reading with the create flag makes an empty file, as the platform does.
            if (!file->open(QIODevice::WriteOnly))
                raise(err::PermissionDenied);
            file->close();
            return stream;
        }
        if (!file->open(QIODevice::ReadOnly))
            raise(err::PermissionDenied);
        stream->more_ = fileReader(std::move(file), stream->unicode_);
        return stream;
    }
    // Writing truncates an existing file; appending keeps its contents.
    const QIODevice::OpenMode openMode = mode == IOMode::ForAppending
                                             ? QIODevice::WriteOnly | QIODevice::Append
                                             : QIODevice::WriteOnly | QIODevice::Truncate;
    if (!file->open(openMode))
        raise(err::PermissionDenied);
    // The mark goes only into an empty file. Appending in Unicode to a file that already has bytes
    // adds none.
    if (stream->unicode_ && file->size() == 0)
        file->write("\xFF\xFE", 2);
    // newline_ keeps its CR LF default for file streams.
    stream->file_ = std::move(file);
    return stream;
}

// Each pulled line gets an LF added, so findLineEnd finds its end without waiting for the next
// line.
Ref<TextStream> TextStream::reader(std::function<bool(QString&)> pull)
{
    Ref<TextStream> stream(new TextStream());
    stream->mode_ = IOMode::ForReading;
    stream->more_ = [pull = std::move(pull)](QString& chunk) {
        QString line;
        if (!pull(line))
            return false;
        chunk = line + QLatin1Char('\n');
        return true;
    };
    stream->newline_ = QStringLiteral("\n");
    return stream;
}

// Pieces are taken as they come, so one line may span several pieces.
Ref<TextStream> TextStream::chunkReader(std::function<bool(QString&)> pull)
{
    Ref<TextStream> stream(new TextStream());
    stream->mode_ = IOMode::ForReading;
    stream->more_ = std::move(pull);
    stream->newline_ = QStringLiteral("\n");
    return stream;
}

Ref<TextStream> TextStream::writer(std::function<void(const QString&)> push, std::function<void()> closed)
{
    Ref<TextStream> stream(new TextStream());
    stream->mode_ = IOMode::ForWriting;
    stream->push_ = std::move(push);
    stream->closed_ = std::move(closed);
    stream->newline_ = QStringLiteral("\n");
    return stream;
}

// Closing here also runs a writer's closed callback if Close was never called.
TextStream::~TextStream()
{
    close();
}

// Safe to call more than once: file_ is reset after closing, and closed_ is cleared before it
// runs, so the callback runs once even if it leads back here.
void TextStream::close()
{
    if (file_) {
        file_->close();
        file_.reset();
    }
    // After this, requireOpen makes every member except Close raise BadFileNameOrNumber.
    open_ = false;
    if (closed_) {
        const auto closed = std::move(closed_);
        closed_ = nullptr;
        closed();
    }
}

void TextStream::requireOpen() const
{
    if (!open_)
        raise(err::BadFileNameOrNumber);
}

void TextStream::requireReading() const
{
    requireOpen();
    // ForWriting and ForAppending both count as not reading.
    if (!reading())
        raise(err::BadFileMode);
}

void TextStream::requireWriting() const
{
    requireOpen();
    if (reading())
        raise(err::BadFileMode);
}

// Pulls pieces until at least n characters lie past pos_. On a console, fill(1) with nothing held
// waits for one line.
void TextStream::fill(qsizetype n)
{
    while (more_ && text_.size() - pos_ < n) {
        QString chunk;
        if (!more_(chunk)) {
            more_ = nullptr; // the end of the input stays the end
            return;
        }
        text_ += chunk;
    }
}

qsizetype TextStream::findLineEnd()
{
    // Scans from pos_, and after each pull only the new text.
    qsizetype from = pos_;
    for (;;) {
        for (qsizetype i = from; i < text_.size(); ++i) {
            const QChar c = text_.at(i);
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                return i;
        }
        from = text_.size();
        if (!more_)
            return -1;
        // Asks for one character more than is held, so any non-empty piece lets the scan go on; a
        // pull that adds nothing ends it with -1.
        fill(text_.size() - pos_ + 1);
        if (text_.size() == from)
            return -1;
    }
}

bool TextStream::atEnd()
{
    // On a console this waits for input when nothing is held.
    fill(1);
    return pos_ >= text_.size();
}

QString TextStream::consume(qsizetype n)
{
    fill(n);
    // A request past the end is cut short: Read(10) with 4 characters left returns those 4.
    n = std::min(n, text_.size() - pos_);
    const QString out = text_.mid(pos_, n);
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text_.at(pos_ + i);
        if (c == QLatin1Char('\n')) {
            ++line_;
            column_ = 1;
        } else if (c == QLatin1Char('\r')) {
            // CR LF counts once, at the LF
            fill(pos_ + i + 2 - pos_);
            if (pos_ + i + 1 >= text_.size() || text_.at(pos_ + i + 1) != QLatin1Char('\n')) {
                ++line_;
                column_ = 1;
            }
        } else {
            ++column_;
        }
    }
    pos_ += n;
    // Text already read is dropped now and then, so that a long console session or a
    // large file read line by line does not keep everything.
    if (pos_ > 65536) {
        text_.remove(0, pos_);
        pos_ = 0;
    }
    return out;
}

// The precondition is that pos_ is on a CR or LF, as findLineEnd found. An LF is consumed without
// pulling more text.
void TextStream::consumeLineEnd()
{
    // Only a CR needs a look further: a console line must not wait for the next one.
    if (text_.at(pos_) == QLatin1Char('\r')) {
        fill(2);
        if (pos_ + 1 < text_.size() && text_.at(pos_ + 1) == QLatin1Char('\n')) {
            consume(2);
            return;
        }
    }
    consume(1);
}

void TextStream::write(const QString& text)
{
    // Line and column follow the text as written. A CR only moves the column, so a CR LF still
    // ends with column 1.
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
    }
    if (push_) {
        push_(text);
        return;
    }
    if (!file_)
        raise(err::BadFileNameOrNumber);
    QByteArray bytes;
    if (unicode_) {
        // The byte-order mark is written once at open, not with each write.
        QStringEncoder utf16(QStringEncoder::Utf16LE);
        bytes = utf16(text);
    } else {
        bytes = text.toUtf8();
    }
    // A short write is reported as PermissionDenied.
    if (file_->write(bytes) != bytes.size())
        raise(err::PermissionDenied);
}

Variant TextStream::invoke(const QString& name, unsigned kinds, Args& args)
{
    const int id = members().find(name);
    if (id < 0)
        raise(err::NotSupported);
    // TextStream has no writable properties.
    if (isPut(kinds))
        raise(err::WrongArguments);

    switch (id) {
    case ReadLine: {
        checkCount(args, 0, 0);
        requireReading();
        if (atEnd())
            raise(err::InputPastEndOfFile);
        const qsizetype end = findLineEnd();
        // A last line without a line end returns the rest of the text.
        QString line = consume((end < 0 ? text_.size() : end) - pos_);
        if (end >= 0)
            consumeLineEnd();
        return line;
    }
    case ReadAll: {
        checkCount(args, 0, 0);
        requireReading();
        if (atEnd())
            raise(err::InputPastEndOfFile);
        // Pulls until the source ends; on a console that means until input is closed.
        while (more_)
            fill(text_.size() - pos_ + 1);
        return consume(text_.size() - pos_);
    }
    case Read: {
        checkCount(args, 1, 1);
        requireReading();
        // Read(0) before the end returns an empty string.
        const int32_t n = args[0].toLong();
        if (n < 0)
            raise(err::InvalidCall);
        if (atEnd())
            raise(err::InputPastEndOfFile);
        return consume(n);
    }
    case Skip: {
        checkCount(args, 1, 1);
        requireReading();
        const int32_t n = args[0].toLong();
        if (n < 0)
            raise(err::InvalidCall);
        // Skip(0) is accepted even at the end of the stream.
        if (n > 0 && atEnd())
            raise(err::InputPastEndOfFile);
        consume(n);
        return {};
    }
    case SkipLine: {
        checkCount(args, 0, 0);
        requireReading();
        if (atEnd())
            raise(err::InputPastEndOfFile);
        const qsizetype end = findLineEnd();
        consume((end < 0 ? text_.size() : end) - pos_);
        if (end >= 0)
            consumeLineEnd();
        return {};
    }
    case AtEndOfStream:
        checkCount(args, 0, 0);
        requireReading();
        return atEnd();
    case AtEndOfLine: {
        checkCount(args, 0, 0);
        requireReading();
        if (atEnd())
            return true;
        // atEnd has just made sure a character is held at pos_.
        const QChar c = text_.at(pos_);
        return c == QLatin1Char('\n') || c == QLatin1Char('\r');
    }
    case Write:
        checkCount(args, 1, 1);
        requireWriting();
        write(args[0].toString());
        return {};
    case WriteLine:
        checkCount(args, 0, 1);
        requireWriting();
        // newline_ is CR LF for files and LF for host streams.
        write(stringArg(args, 0) + newline_);
        return {};
    case WriteBlankLines: {
        checkCount(args, 1, 1);
        requireWriting();
        const int32_t n = args[0].toLong();
        if (n < 0)
            raise(err::InvalidCall);
        // In pieces: a huge count must not become one huge string.
        for (int32_t done = 0; done < n;) {
            const int32_t now = std::min<int32_t>(n - done, 4096);
            write(newline_.repeated(now));
            done += now;
        }
        return {};
    }
    case Line:
        checkCount(args, 0, 0);
        requireOpen();
        // Line and Column work on both reading and writing streams.
        return int32_t(line_);
    case Column:
        checkCount(args, 0, 0);
        requireOpen();
        return int32_t(column_);
    case Close:
        checkCount(args, 0, 0);
        // Close does not call requireOpen, so closing twice is allowed.
        close();
        return {};
    }
    raise(err::NotSupported);
}

std::vector<InspectMember> TextStream::inspect()
{
    // AtEndOfStream is left out: on a console it would wait for input.
    return {{QStringLiteral("Line"), int32_t(line_), QStringLiteral(".Line")},
            {QStringLiteral("Column"), int32_t(column_), QStringLiteral(".Column")}};
}

} // namespace orval::script::host
