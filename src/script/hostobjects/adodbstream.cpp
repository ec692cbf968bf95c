/*
 * Implements a script-visible stream object over an in-memory byte buffer data_ with a byte
 * position pos_, typed either binary or text. Text members decode and encode through the chosen
 * character set, skipping or writing its byte order mark at position 0, while binary members move
 * raw bytes. invoke looks each member name up in a static table and dispatches property gets,
 * property puts and method calls, which check the open state and type first and report failures as
 * numbered errors through adoError.
 */
#include "script/hostobjects/adodbstream.h"

#include "script/hostobjects/charset.h"
#include "script/hostobjects/fspath.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orval::script::host {

namespace {

// adoError gives each of these numbers its message; any other number is raised without one.
constexpr int kBadArguments = 3001, kCannotOpenFile = 3002, kWriteFailed = 3004,
              kNotInContext = 3219, kClosed = 3704, kOpen = 3705;
// kBinary and kText are the Type values. kReadAll and kReadLine are count sentinels for ReadText
// and Read; the save options are SaveToFile's second argument.
constexpr int kBinary = 1, kText = 2;
constexpr int32_t kReadAll = -1, kReadLine = -2;
constexpr int32_t kSaveCreateNotExist = 1, kSaveCreateOverWrite = 2;

// Every case ends in raise, as the [[noreturn]] declaration requires, so callers never continue
// after a call.
[[noreturn]] void adoError(int number)
{
    switch (number) {
    case kBadArguments:
        raise(number, QStringLiteral("Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another."));
    case kCannotOpenFile: raise(number, QStringLiteral("File could not be opened."));
    case kWriteFailed: raise(number, QStringLiteral("Write to file failed."));
    case kNotInContext: raise(number, QStringLiteral("Operation is not allowed in this context."));
    case kClosed: raise(number, QStringLiteral("Operation is not allowed when the object is closed."));
    case kOpen: raise(number, QStringLiteral("Operation is not allowed when the object is open."));
    default: raise(number);
    }
}

// Ids used only for switching in invoke; members() maps each script name to one of them.
enum Member {
    Type, Charset, Mode, State, LineSeparator, Position, Size, EOS, Open, Close, LoadFromFile,
    SaveToFile, ReadText, WriteText, Read, Write, SetEOS, CopyTo, SkipLine, Flush, Cancel
};

// A function-local static, built on first use.
const MemberTable& members()
{
    static const MemberTable table{
        {"Type", Type}, {"Charset", Charset}, {"Mode", Mode}, {"State", State},
        {"LineSeparator", LineSeparator}, {"Position", Position}, {"Size", Size}, {"EOS", EOS},
        {"Open", Open}, {"Close", Close}, {"LoadFromFile", LoadFromFile},
        {"SaveToFile", SaveToFile}, {"ReadText", ReadText}, {"WriteText", WriteText},
        {"Read", Read}, {"Write", Write}, {"SetEOS", SetEOS}, {"CopyTo", CopyTo},
        {"SkipLine", SkipLine}, {"Flush", Flush}, {"Cancel", Cancel}};
    return table;
}

} // namespace

// charset_ is resolved from charsetName_'s initial value, which requires charsetName_ to be
// declared, and so initialized, before charset_.
AdoStream::AdoStream() : charset_(charset::resolve(charsetName_))
{
}

void AdoStream::requireOpen() const
{
    if (!open_)
        adoError(kClosed);
}

// Openness is checked first, so a closed stream reports kClosed rather than kNotInContext.
void AdoStream::requireType(int type) const
{
    requireOpen();
    if (type_ != type)
        adoError(kNotInContext);
}

// Overwrites from pos_ and grows data_ only past its end. Example: with size 10 and pos_ 8,
// writing 5 bytes gives size 13 and pos_ 13.
void AdoStream::writeBytes(const QByteArray& bytes)
{
    const qsizetype end = pos_ + bytes.size();
    if (end > data_.size())
        data_.resize(end);
    std::copy(bytes.begin(), bytes.end(), data_.begin() + pos_);
    pos_ = end;
}

// 10 and 13 choose LF and CR; any other value, including the default -1, gives CRLF.
QString AdoStream::separator() const
{
    switch (lineSeparator_) {
    case 10: return QStringLiteral("\n");
    case 13: return QStringLiteral("\r");
    default: return QStringLiteral("\r\n");
    }
}

// The byte order mark is skipped only when reading starts at position 0. The remaining bytes are
// decoded as a whole and the position advances by re-encoding the consumed characters. Example:
// UTF-8 "ab\r\ncd" read as a line returns "ab", consumes 4 characters and sets pos_ to 4.
QString AdoStream::readText(int32_t count)
{
    qsizetype start = pos_;
    const QByteArray bom = charset::byteOrderMark(charset_);
    if (start == 0 && !bom.isEmpty() && data_.startsWith(bom))
        start = bom.size();
    const QString rest = charset::decode(data_.mid(start), charset_);
    QString taken;
    qsizetype consumedChars;
    // The separator is consumed but not returned. Without a separator, the rest of the stream is
    // returned and the stream ends up at its end.
    if (count == kReadLine) {
        const QString sep = separator();
        const qsizetype at = rest.indexOf(sep);
        taken = at < 0 ? rest : rest.left(at);
        consumedChars = at < 0 ? rest.size() : at + sep.size();
    } else {
        taken = count == kReadAll ? rest : rest.left(count);
        consumedChars = taken.size();
    }
    // Bytes consumed: the consumed characters in the set (exact for every set without
    // shift states).
    pos_ = consumedChars == rest.size()
        ? data_.size()
        : std::min<qsizetype>(data_.size(), start + charset::encode(rest.left(consumedChars), charset_).size());
    return taken;
}

// The mark is written only into an empty stream at position 0, so later writes never repeat it;
// option 1 appends the line separator.
void AdoStream::writeText(const QString& text, int32_t options)
{
    QByteArray bytes;
    if (pos_ == 0 && data_.isEmpty())
        bytes = charset::byteOrderMark(charset_);
    bytes += charset::encode(options == 1 ? text + separator() : text, charset_);
    writeBytes(bytes);
}

// Between two text streams characters are re-encoded into the target's set. Otherwise raw bytes
// are copied from pos_, and a negative count means everything left; both streams advance.
void AdoStream::copyTo(AdoStream& target, int64_t count)
{
    target.requireOpen();
    if (type_ == kText && target.type_ == kText) {
        // Characters, converted from this stream's set to the target's.
        target.writeText(readText(count < 0 ? kReadAll : int32_t(count)), 0);
        return;
    }
    const qsizetype n = count < 0 ? data_.size() - pos_ : std::min<qsizetype>(count, data_.size() - pos_);
    const QByteArray bytes = data_.mid(pos_, n);
    pos_ += n;
    target.writeBytes(bytes);
}

// A put takes its value out of args and then allows no further arguments. Getters and methods
// check their own argument counts.
Variant AdoStream::invoke(const QString& name, unsigned kinds, Args& args)
{
    const int id = members().find(name);
    if (id < 0)
        raise(err::NotSupported);
    if (isPut(kinds)) {
        Variant value = takePutValue(args);
        checkCount(args, 0, 0);
        switch (id) {
        // Type may change only while closed or at position 0.
        case Type: {
            const int32_t t = value.toLong();
            if (t != kBinary && t != kText)
                adoError(kBadArguments);
            if (open_ && pos_ != 0)
                adoError(kNotInContext);
            type_ = t;
            return {};
        }
        // An unknown set name is rejected. The name is stored exactly as given, and the resolved
        // set is what encoding uses.
        case Charset: {
            if (open_ && pos_ != 0)
                adoError(kNotInContext);
            const QByteArray resolved = charset::resolve(value.toString());
            if (resolved.isEmpty())
                adoError(kBadArguments);
            charsetName_ = value.toString();
            charset_ = resolved;
            return {};
        }
        case LineSeparator: {
            const int32_t s = value.toLong();
            if (s != -1 && s != 10 && s != 13)
                adoError(kBadArguments);
            lineSeparator_ = s;
            return {};
        }
        case Mode:
            if (open_)
                adoError(kOpen);
            mode_ = value.toLong();
            return {};
        // Valid from 0 to Size inclusive; the conversion drops any fraction, so 2.7 becomes 2.
        case Position: {
            requireOpen();
            const double p = value.toDouble();
            if (p < 0 || p > double(data_.size()))
                adoError(kBadArguments);
            pos_ = qsizetype(p);
            return {};
        }
        default:
            raise(err::WrongArguments);
        }
    }
    switch (id) {
    case Type: checkCount(args, 0, 0); return int32_t(type_);
    case Charset: checkCount(args, 0, 0); return charsetName_;
    case Mode: checkCount(args, 0, 0); return mode_;
    case State: checkCount(args, 0, 0); return int32_t(open_ ? 1 : 0);
    case LineSeparator: checkCount(args, 0, 0); return lineSeparator_;
    case Position: checkCount(args, 0, 0); requireOpen(); return int32_t(pos_);
    case Size: checkCount(args, 0, 0); requireOpen(); return int32_t(data_.size());
    case EOS: checkCount(args, 0, 0); requireOpen(); return pos_ >= data_.size();
    // Only a missing, empty or empty-string first argument is accepted. Opening starts from empty
    // data at position 0 and keeps Type and Charset.
    case Open:
        checkCount(args, 0, 5);
        if (open_)
            adoError(kOpen);
        // Opening on a URL or a record has no counterpart here.
        if (!isMissing(args, 0) && !args[0].isEmpty() && !(args[0].isString() && args[0].rawString().isEmpty()))
            adoError(kBadArguments);
        open_ = true;
        data_.clear();
        pos_ = 0;
        return {};
    // Closing discards the buffer, so its contents must be saved before Close.
    case Close:
        checkCount(args, 0, 0);
        requireOpen();
        open_ = false;
        data_.clear();
        pos_ = 0;
        return {};
    // Replaces the whole buffer with the file and rewinds; a directory or an unreadable file
    // raises kCannotOpenFile.
    case LoadFromFile: {
        checkCount(args, 1, 1);
        requireOpen();
        QFile file(fspath::absolute(args[0].toString()));
        if (QFileInfo(file).isDir() || !file.open(QIODevice::ReadOnly))
            adoError(kCannotOpenFile);
        data_ = file.readAll();
        pos_ = 0;
        return {};
    }
    // The default option refuses an existing file and option 2 overwrites it. The whole buffer is
    // saved whatever the position.
    case SaveToFile: {
        checkCount(args, 1, 2);
        requireOpen();
        const int32_t options = longArg(args, 1, kSaveCreateNotExist);
        if (options != kSaveCreateNotExist && options != kSaveCreateOverWrite)
            adoError(kBadArguments);
        const QString path = fspath::absolute(args[0].toString());
        const QFileInfo info(path);
        if (info.isDir() || (info.exists() && options != kSaveCreateOverWrite))
            adoError(kWriteFailed);
        // Written whole or not at all: a failed save leaves an existing file as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data_) != data_.size() || !file.commit())
            adoError(kWriteFailed);
        return {};
    }
    // Counts below -2 are rejected: -1 reads everything, -2 reads one line, and n reads up to n
    // characters.
    case ReadText: {
        checkCount(args, 0, 1);
        requireType(kText);
        const int32_t count = longArg(args, 0, kReadAll);
        if (count < kReadLine)
            adoError(kBadArguments);
        return readText(count);
    }
    case WriteText: {
        checkCount(args, 1, 2);
        requireType(kText);
        const int32_t options = longArg(args, 1, 0);
        if (options != 0 && options != 1)
            adoError(kBadArguments);
        writeText(args[0].toString(), options);
        return {};
    }
    case SkipLine:
        checkCount(args, 0, 0);
        requireType(kText);
        readText(kReadLine);
        return {};
    // At or past the end, Read returns null rather than an empty byte array.
    case Read: {
        checkCount(args, 0, 1);
        requireType(kBinary);
        const int32_t count = longArg(args, 0, kReadAll);
        if (count < kReadAll)
            adoError(kBadArguments);
        if (pos_ >= data_.size())
            return Variant::null();
        const qsizetype n = count == kReadAll ? data_.size() - pos_ : std::min<qsizetype>(count, data_.size() - pos_);
        const QByteArray bytes = data_.mid(pos_, n);
        pos_ += n;
        return byteArray(bytes);
    }
    // Only array values are accepted; bytesOf turns the array into bytes, which overwrite from the
    // position.
    case Write:
        checkCount(args, 1, 1);
        requireType(kBinary);
        if (!args[0].isArray())
            adoError(kBadArguments);
        writeBytes(bytesOf(args[0]));
        return {};
    // Drops every byte from the position onward, making the position the new end.
    case SetEOS:
        checkCount(args, 0, 0);
        requireOpen();
        data_.truncate(pos_);
        return {};
    // The target must be another stream of this class; any other object fails the dynamic_cast,
    // and copying into itself is rejected. A missing count means -1, that is, everything left.
    case CopyTo: {
        checkCount(args, 1, 2);
        requireOpen();
        auto* target = args[0].isObject() ? dynamic_cast<AdoStream*>(args[0].rawObject()) : nullptr;
        if (!target || target == this)
            adoError(kBadArguments);
        copyTo(*target, isMissing(args, 1) ? -1 : args[1].toLong());
        return {};
    }
    case Flush:
    case Cancel:
        // Nothing is buffered and nothing runs in the background.
        checkCount(args, 0, 0);
        return {};
    }
    raise(err::NotSupported);
}

// Position and Size are listed only while open, matching their getters, which raise kClosed on a
// closed stream.
std::vector<InspectMember> AdoStream::inspect()
{
    std::vector<InspectMember> out{{QStringLiteral("State"), int32_t(open_ ? 1 : 0), QStringLiteral(".State")},
                                   {QStringLiteral("Type"), int32_t(type_), QStringLiteral(".Type")},
                                   {QStringLiteral("Charset"), charsetName_, QStringLiteral(".Charset")}};
    if (open_) {
        out.push_back({QStringLiteral("Position"), int32_t(pos_), QStringLiteral(".Position")});
        out.push_back({QStringLiteral("Size"), int32_t(data_.size()), QStringLiteral(".Size")});
    }
    return out;
}

} // namespace orval::script::host
