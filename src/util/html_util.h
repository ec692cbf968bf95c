#pragma once
// Decoding of URL-encoded text and the file name a document address stands for.

#include "util/exception.h"

#include <QString>

ORVAL_DECLARE_EXCEPTION(EznValidation, Exception);

// Decodes "+" to a space, "%%" to "%" and "%XX" to the byte XX (hex digits of either case).
// The bytes are read as UTF-8; when they are not valid UTF-8 each decoded byte stands for the
// Latin-1 character of that value, so a Windows-1252 style address still decodes.
// A "%" without two following characters, or followed by two that are not hex digits, fails
// with EznValidation.
QString HTTPDecode(const QString& text);

// Decodes the address; "file:///" (or else "file://") is dropped and every "/" becomes "\",
// which gives a Windows path ("file:///C:/a%20b/c.vbs" -> "C:\a b\c.vbs"). Other addresses
// come back decoded and otherwise unchanged.
QString UrlToFileName(const QString& url);

// The same address as a path of this machine: on Windows UrlToFileName; elsewhere
// "file:///home/a.vbs" -> "/home/a.vbs" and "file://host/share/b.js" -> "//host/share/b.js",
// slashes kept. Other addresses come back decoded and otherwise unchanged.
QString UrlToNativeFileName(const QString& url);
