#pragma once
// ADODB.Stream: bytes in memory, read and written as binary or as text in a character set
// (charset.h), loaded from and saved to files.
//
// Position and Size count bytes. Text written at the start of an empty stream in "unicode"
// or "utf-8" gets the set's byte-order mark, which ReadText skips again, as scripts written
// for the platform expect. Writing overwrites from Position and extends; only SetEOS cuts.
// Errors carry ADO's numbers: 3001 bad argument, 3002 file could not be opened, 3004 write
// to file failed, 3219 not allowed in this context, 3704 object closed.

#include "script/hostobjects/hostobject.h"

namespace orval::script::host {

class AdoStream : public Dispatch {
public:
    AdoStream();
    QString typeName() const override { return QStringLiteral("Stream"); }
    Variant invoke(const QString& name, unsigned kinds, Args& args) override;
    std::vector<InspectMember> inspect() override;

private:
    void requireOpen() const;
    void requireType(int type) const;
    void writeBytes(const QByteArray& bytes);
    QString readText(int32_t count);
    void writeText(const QString& text, int32_t options);
    QString separator() const;
    void copyTo(AdoStream& target, int64_t count);

    bool open_ = false;
    int type_ = 2;
    QString charsetName_ = QStringLiteral("Unicode");
    QByteArray charset_;
    int32_t lineSeparator_ = -1;
    int32_t mode_ = 0;
    QByteArray data_;
    qsizetype pos_ = 0;
};

} // namespace orval::script::host
