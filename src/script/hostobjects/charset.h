#pragma once
// Text to bytes and back in a named character set, through the C library's iconv, so that
// every set the system knows ("utf-8", "iso-8859-1", "us-ascii", "windows-1252",
// "shift_jis", ...) works. "unicode" is UTF-16 little-endian, as scripts name it.
// Characters the set cannot hold become "?", bytes that are not valid become U+FFFD.

#include <QByteArray>
#include <QString>

namespace orval::script::host::charset {

// The iconv name for a script's charset name; empty when the system does not know it.
QByteArray resolve(const QString& name);
QByteArray encode(const QString& text, const QByteArray& iconvName);
QString decode(const QByteArray& bytes, const QByteArray& iconvName);
// The byte-order mark written before text in this set ("" for sets without one).
QByteArray byteOrderMark(const QByteArray& iconvName);

} // namespace orval::script::host::charset
