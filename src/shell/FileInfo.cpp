/*
 * Reads the whole file into memory, finds the first version block by its marker, and copies the
 * block's NUL-terminated Name=Value entries into TFileInfo through a table of member pointers.
 * Names outside the table are skipped.
 */
#include "shell/FileInfo.h"

#include <QFile>
#include <QHash>

namespace {

// Spelled backwards in the source so that the reader's own text never matches.
QByteArray blockMarker()
{
    QByteArray m("KCOLBNOISREVLAVRO");
    std::reverse(m.begin(), m.end());
    return m;
}

QString* fieldFor(TFileInfo& info, const QByteArray& name)
{
    static const QHash<QByteArray, QString TFileInfo::*> fields = {
        {"CompanyName", &TFileInfo::CompanyName},
        {"FileDescription", &TFileInfo::FileDescription},
        {"FileVersion", &TFileInfo::FileVersion},
        {"InternalName", &TFileInfo::InternalName},
        {"LegalCopyright", &TFileInfo::LegalCopyright},
        {"LegalTrademarks", &TFileInfo::LegalTrademarks},
        {"OriginalFilename", &TFileInfo::OriginalFilename},
        {"ProductName", &TFileInfo::ProductName},
        {"ProductVersion", &TFileInfo::ProductVersion},
        {"Comments", &TFileInfo::Comments},
        {"PrivateBuild", &TFileInfo::PrivateBuild},
        {"SpecialBuild", &TFileInfo::SpecialBuild},
    };
    auto it = fields.constFind(name);
    // Yields a pointer into the given info for one of the twelve names, or nullptr for any other
    // name. Matching is exact and case-sensitive.
    return it == fields.cend() ? nullptr : &(info.*(*it));
}

} // namespace

void GetFileInfo(const QString& fileName, TFileInfo& info)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = file.readAll();
    // The marker must be followed by NUL, '1', NUL, and the first entry starts right after that
    // last NUL.
    const QByteArray marker = blockMarker() + '\0' + "1" + '\0';
    const qsizetype at = data.indexOf(marker);
    if (at < 0)
        return;

    info = TFileInfo{};
    // Name=Value entries, each ending in a NUL; an empty entry ends the block.
    qsizetype pos = at + marker.size();
    while (pos < data.size()) {
        const qsizetype end = data.indexOf('\0', pos);
        // An entry with no closing NUL before the end of the data is dropped.
        if (end < 0 || end == pos)
            break;
        const QByteArray entry = data.mid(pos, end - pos);
        const qsizetype eq = entry.indexOf('=');
        // Only the first '=' splits, so "Comments=a=b" stores "a=b". An entry that starts with '='
        // or has none is skipped, and a name seen twice keeps its last value.
        if (eq > 0)
            if (QString* field = fieldFor(info, entry.left(eq)))
                *field = QString::fromUtf8(entry.mid(eq + 1));
        pos = end + 1;
    }
}
