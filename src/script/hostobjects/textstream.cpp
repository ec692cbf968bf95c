#include "script/hostobjects/textstream.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace orval::script::host {

namespace {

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

QString decodeFile(const QByteArray& bytes, bool unicode)
{
    if (bytes.startsWith("\xFF\xFE") || (unicode && !bytes.startsWith("\xEF\xBB\xBF"))) {
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        const bool bom = bytes.startsWith("\xFF\xFE");
        return utf16(bom ? bytes.mid(2) : bytes);
    }
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(body);
    if (utf8.hasError())
        return QString::fromLatin1(body);
    return text;
}

} // namespace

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
        if (!exists) {
            // Reading with the create flag makes an empty file, as the platform does.
            if (!file->open(QIODevice::WriteOnly))
                raise(err::PermissionDenied);
            file->close();
        } else {
            if (!file->open(QIODevice::ReadOnly))
                raise(err::PermissionDenied);
            stream->text_ = decodeFile(file->readAll(), stream->unicode_);
            file->close();
        }
        return stream;
    }
    const QIODevice::OpenMode openMode = mode == IOMode::ForAppending
                                             ? QIODevice::WriteOnly | QIODevice::Append
                                             : QIODevice::WriteOnly | QIODevice::Truncate;
    if (!file->open(openMode))
        raise(err::PermissionDenied);
    if (stream->unicode_ && file->size() == 0)
        file->write("\xFF\xFE", 2);
    stream->file_ = std::move(file);
    return stream;
}

Ref<TextStream> TextStream::reader(std::function<bool(QString&)> pull)
{
    Ref<TextStream> stream(new TextStream());
    stream->mode_ = IOMode::ForReading;
    stream->pull_ = std::move(pull);
    stream->newline_ = QStringLiteral("\n");
    return stream;
}

Ref<TextStream> TextStream::writer(std::function<void(const QString&)> push)
{
    Ref<TextStream> stream(new TextStream());
    stream->mode_ = IOMode::ForWriting;
    stream->push_ = std::move(push);
    stream->newline_ = QStringLiteral("\n");
    return stream;
}

TextStream::~TextStream()
{
    close();
}

void TextStream::close()
{
    if (file_) {
        file_->close();
        file_.reset();
    }
    open_ = false;
}

void TextStream::requireOpen() const
{
    if (!open_)
        raise(err::BadFileNameOrNumber);
}

void TextStream::requireReading() const
{
    requireOpen();
    if (!reading())
        raise(err::BadFileMode);
}

void TextStream::requireWriting() const
{
    requireOpen();
    if (reading())
        raise(err::BadFileMode);
}

void TextStream::fill(qsizetype n)
{
    while (pull_ && text_.size() - pos_ < n) {
        QString line;
        if (!pull_(line)) {
            pull_ = nullptr; // end of input stays the end
            return;
        }
        text_ += line + QLatin1Char('\n');
    }
}

qsizetype TextStream::findLineEnd()
{
    qsizetype from = pos_;
    for (;;) {
        for (qsizetype i = from; i < text_.size(); ++i) {
            const QChar c = text_.at(i);
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                return i;
        }
        from = text_.size();
        if (!pull_)
            return -1;
        fill(text_.size() - pos_ + 1);
        if (text_.size() == from)
            return -1;
    }
}

bool TextStream::atEnd()
{
    fill(1);
    return pos_ >= text_.size();
}

QString TextStream::consume(qsizetype n)
{
    fill(n);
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
        QStringEncoder utf16(QStringEncoder::Utf16LE);
        bytes = utf16(text);
    } else {
        bytes = text.toUtf8();
    }
    if (file_->write(bytes) != bytes.size())
        raise(err::PermissionDenied);
}

Variant TextStream::invoke(const QString& name, unsigned kinds, Args& args)
{
    const int id = members().find(name);
    if (id < 0)
        raise(err::NotSupported);
    if (isPut(kinds))
        raise(err::WrongArguments);

    switch (id) {
    case ReadLine: {
        checkCount(args, 0, 0);
        requireReading();
        if (atEnd())
            raise(err::InputPastEndOfFile);
        const qsizetype end = findLineEnd();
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
        while (pull_)
            fill(text_.size() - pos_ + 1);
        return consume(text_.size() - pos_);
    }
    case Read: {
        checkCount(args, 1, 1);
        requireReading();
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
        write(stringArg(args, 0) + newline_);
        return {};
    case WriteBlankLines: {
        checkCount(args, 1, 1);
        requireWriting();
        const int32_t n = args[0].toLong();
        if (n < 0)
            raise(err::InvalidCall);
        write(newline_.repeated(n));
        return {};
    }
    case Line:
        checkCount(args, 0, 0);
        requireOpen();
        return int32_t(line_);
    case Column:
        checkCount(args, 0, 0);
        requireOpen();
        return int32_t(column_);
    case Close:
        checkCount(args, 0, 0);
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
