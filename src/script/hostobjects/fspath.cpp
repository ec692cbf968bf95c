/*
 * Splits, joins and resolves script paths as text, accepting both "\" and "/" as separators. The
 * name functions share trimTrailing and lastSeparator and never touch the disk. absolute and
 * expand turn text into cleaned absolute paths and real directory listings for the file
 * operations.
 */
#include "script/hostobjects/fspath.h"

#include "script/runtime/variantformat.h"

#include <QDir>
#include <QFileInfo>

namespace orval::script::host::fspath {

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// The text without trailing separators, keeping a root ("/" or "C:\") whole.
QString trimTrailing(const QString& path)
{
    qsizetype end = path.size();
    // Stops at one character so that "/" survives. "a//" becomes "a", and "C:\" becomes "C:",
    // which fileName and parentFolderName handle as a drive.
    while (end > 1 && isSeparator(path.at(end - 1)))
        --end;
    return path.left(end);
}

qsizetype lastSeparator(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (isSeparator(path.at(i)))
            return i;
    return -1;
}

} // namespace

QString toNative(const QString& path)
{
    QString out = path;
#ifndef Q_OS_WIN
    // On Windows the text is left exactly as given.
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
    return out;
}

QString absolute(const QString& path)
{
    // An absolute input is kept as it is; cleanPath then folds ".", ".." and doubled separators.
    return QDir::cleanPath(QDir::current().absoluteFilePath(toNative(path)));
}

QString fileName(const QString& path)
{
    const QString p = trimTrailing(path);
    if (p.size() == 1 && isSeparator(p.at(0)))
        return QString();
    if (p.size() == 2 && p.at(1) == QLatin1Char(':'))
        return QString(); // a drive alone
    // With no separator, lastSeparator gives -1, so the whole text is the name.
    return p.mid(lastSeparator(p) + 1);
}

QString extensionName(const QString& path)
{
    const QString name = fileName(path);
    // Only the last dot counts: "a.tar.gz" has extension "gz" and base name "a.tar".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString baseName(const QString& path)
{
    const QString name = fileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString parentFolderName(const QString& path)
{
    const QString p = trimTrailing(path);
    const qsizetype sep = lastSeparator(p);
    if (sep < 0)
        return QString();
    if (sep == 0)
        return p.size() > 1 ? p.left(1) : QString(); // "/a" -> "/"
    QString parent = p.left(sep);
    // The parent of "C:\a" would be the bare "C:", so the separator found at sep is put back after
    // it.
    if (parent.size() == 2 && parent.at(1) == QLatin1Char(':'))
        return parent + p.at(sep); // "C:\a" -> "C:\"
    return trimTrailing(parent);
}

QString buildPath(const QString& path, const QString& name)
{
    if (path.isEmpty())
        return name;
    if (name.isEmpty())
        return path;
    // Example: "C:\dir\" and "\f.txt" use "\", drop the separators at the join and give
    // "C:\dir\f.txt". A root "/" keeps its separator and gives "/f.txt".
    const QChar sep = path.contains(QLatin1Char('\\')) && !path.contains(QLatin1Char('/'))
                          ? QLatin1Char('\\')
                          : QLatin1Char('/');
    QString left = path;
    while (left.size() > 1 && isSeparator(left.back()))
        left.chop(1);
    qsizetype start = 0;
    while (start < name.size() && isSeparator(name.at(start)))
        ++start;
    if (isSeparator(left.back()))
        return left + name.mid(start);
    return left + sep + name.mid(start);
}

bool hasWildcards(const QString& path)
{
    const QString name = fileName(path);
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

QStringList expand(const QString& pattern, bool folders)
{
    const QString native = absolute(pattern);
    const QFileInfo info(native);
    QDir dir = info.absoluteDir();
    const QDir::Filters filter = (folders ? QDir::Dirs | QDir::NoDotAndDotDot : QDir::Files)
                                 | QDir::Hidden | QDir::System;
    QStringList out;
    // The last component becomes the name filter, matched inside its parent folder; hidden and
    // system entries are included and results come sorted by name.
    for (const QString& entry : dir.entryList({info.fileName()}, filter, QDir::Name))
        out << dir.absoluteFilePath(entry);
    return out;
}

double toOaDate(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // Whole seconds only; milliseconds are dropped.
    return makeOaDate(d.year(), d.month(), d.day()) + makeOaTime(t.hour(), t.minute(), t.second());
}

} // namespace orval::script::host::fspath
