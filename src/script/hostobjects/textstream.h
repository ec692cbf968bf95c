#pragma once
// TextStream: a text file opened by the file system object, or a host's standard stream.
//
// A reading stream holds the text read but not yet consumed and pulls more when it needs
// it: a file a chunk at a time, a console a line at a time. Lines end at CR LF, LF or a lone CR. Files are read as
// UTF-16 when they start with its byte-order mark or are opened as Unicode, otherwise as
// UTF-8 (a leading UTF-8 mark is dropped; bytes that are not UTF-8 are read as Latin-1).
// Files are written as UTF-8, or UTF-16 LE with a mark when opened as Unicode; WriteLine
// ends file lines with CR LF and console lines with LF.

#include "script/hostobjects/hostobject.h"

#include <QFile>
#include <functional>
#include <memory>

namespace orval::script::host {

class TextStream : public Dispatch {
public:
    enum class IOMode { ForReading = 1, ForWriting = 2, ForAppending = 8 };

    // Opens a file; raises the script errors the file system object gives (53, 70, 5).
    static Ref<TextStream> openFile(const QString& path, IOMode mode, bool create, int format);

    // A console stream: reading pulls one line at a time (false at end of input); writing
    // hands the text to `push`.
    static Ref<TextStream> reader(std::function<bool(QString& line)> pull);
    // `closed` runs once when the stream is closed (Close, or its release).
    static Ref<TextStream> writer(std::function<void(const QString& text)> push,
                                  std::function<void()> closed = {});
    // A reading stream over text that arrives in pieces of any size (a program's output):
    // `pull` gives the next piece and returns false at the end.
    static Ref<TextStream> chunkReader(std::function<bool(QString& chunk)> pull);

    ~TextStream() override;

    QString typeName() const override { return QStringLiteral("TextStream"); }
    Variant invoke(const QString& name, unsigned kinds, Args& args) override;
    std::vector<InspectMember> inspect() override;

private:
    TextStream() = default;

    bool reading() const { return mode_ == IOMode::ForReading; }
    void requireOpen() const;
    void requireReading() const;
    void requireWriting() const;
    // Makes at least `n` characters past the position available if the source has them.
    void fill(qsizetype n);
    // Index of the next line end at or after the position, pulling more text as needed;
    // -1 when the text ends first.
    qsizetype findLineEnd();
    bool atEnd();
    QString consume(qsizetype n);
    // Consumes the line end at the position (CR LF, LF or CR).
    void consumeLineEnd();
    void write(const QString& text);
    void close();

    IOMode mode_ = IOMode::ForReading;
    bool open_ = true;
    QString text_;
    qsizetype pos_ = 0;
    // More text for a reading stream (a file's next chunk, a console's next line); null
    // once the input has ended.
    std::function<bool(QString& chunk)> more_;
    std::function<void(const QString&)> push_;
    std::function<void()> closed_;
    std::unique_ptr<QFile> file_;
    bool unicode_ = false;
    QString newline_ = QStringLiteral("\r\n");
    int line_ = 1;
    int column_ = 1;
};

} // namespace orval::script::host
