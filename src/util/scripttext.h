#pragma once
// How a script file's bytes become text, the same for the host that runs it and for the editor
// that shows it: a byte-order mark decides; without one, valid UTF-8 is UTF-8; anything else is
// read as Windows-1252, the legacy code page such scripts were usually saved in.

#include <QByteArray>
#include <QString>

enum class TScriptEncoding { Utf8Bom, Utf16LE, Utf16BE, Utf8, Windows1252 };

TScriptEncoding DetectScriptEncoding(const QByteArray& bytes);
QString DecodeScriptText(const QByteArray& bytes);
// Windows-1252 to text; the five bytes the code page leaves undefined keep their Latin-1 value.
QString DecodeWindows1252(const QByteArray& bytes);
