/*
 * Maps file names to indexes in one shared icon list: three built-in icons come first, then one
 * icon per file extension met. An extension's icon is found through its registered DefaultIcon
 * text, or else through the desktop MIME database, and is loaded from a file or from the icon
 * theme. Each icon found is cached by its lower-case extension, and its index is the base of 3
 * plus the extension's position in the cache list.
 */
#include "ui/shared/ShareResourceDataModule.h"

#include "util/registry.h"

#include <QApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStyle>

TShareResourceDataModule* ShareResourceDataModule = nullptr;

namespace {

QIcon builtinIcon(QStyle::StandardPixmap pixmap)
{
    // Without a QApplication there is no style to ask, so a null icon is returned.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return app->style()->standardIcon(pixmap);
    return QIcon();
}

// The icon a DefaultIcon registration names: an image file, or a name in the icon theme.
// The index picks the image inside a file of several; -1 means none can be taken.
QIcon extractIcon(const QString& file, int index)
{
    if (index == -1 || file.isEmpty())
        return QIcon();
    if (QFileInfo(file).isFile()) {
        QIcon icon(file);
        // A file that yields no size and no 16x16 pixmap counts as no icon.
        return icon.availableSizes().isEmpty() && icon.pixmap(16, 16).isNull() ? QIcon() : icon;
    }
    // Text that is not a file is taken as a theme name, such as the MIME icon name given by
    // ReadDefaultIcon.
    return QIcon::fromTheme(file);
}

} // namespace

bool ReadDefaultIcon(const QString& extension, QString& iconFile, int& iconIndex)
{
    // This is a two-step lookup: the extension's key names a type, and that type's DefaultIcon key
    // holds the icon text.
    const QString typeName = TRegistry::readString(RegHive::ClassesRoot, QStringLiteral("\\") + extension, QString());
    QString text;
    if (!typeName.isEmpty())
        text = TRegistry::readString(RegHive::ClassesRoot,
                                     QStringLiteral("\\") + typeName + QStringLiteral("\\DefaultIcon"), QString());
    if (text.isEmpty()) {
        // Types nobody registered in the store come from the desktop's MIME database.
        QMimeDatabase db;
        // The "x" prefix turns the extension into a file name that can be matched by extension;
        // ".png" becomes "x.png".
        const QMimeType mime = db.mimeTypeForFile(QStringLiteral("x") + extension, QMimeDatabase::MatchExtension);
        if (!mime.isValid() || mime.isDefault())
            return false;
        // Appending ",0" lets the parsing below give index 0.
        text = mime.iconName() + QStringLiteral(",0");
    }
    // The last comma splits, so a path that holds commas stays whole: "a,b.dll,3" gives file
    // "a,b.dll" and index 3. An index that is not a number becomes -1, which extractIcon treats as
    // none.
    const int comma = int(text.lastIndexOf(u','));
    if (comma < 0) {
        iconFile = text;
        iconIndex = 0;
    } else {
        iconFile = text.left(comma);
        bool ok = false;
        iconIndex = text.mid(comma + 1).trimmed().toInt(&ok);
        if (!ok)
            iconIndex = -1;
    }
    return true;
}

TShareResourceDataModule::TShareResourceDataModule(QObject* parent) : QObject(parent)
{
    images_.add(builtinIcon(QStyle::SP_FileIcon));
    images_.add(builtinIcon(QStyle::SP_FileDialogContentsView));
    images_.add(builtinIcon(QStyle::SP_DesktopIcon));
    // The base is 3, the count of built-in icons.
    baseIndex_ = images_.count();
}

TShareResourceDataModule::~TShareResourceDataModule()
{
    if (ShareResourceDataModule == this)
        ShareResourceDataModule = nullptr;
}

QIcon TShareResourceDataModule::lookupIcon(const QString& extension)
{
    ++lookups_;
    QString file;
    int index = 0;
    if (!ReadDefaultIcon(extension, file, index))
        return QIcon();
    return extractIcon(file, index);
}

int TShareResourceDataModule::GetFileIconIndex(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const int dot = int(name.lastIndexOf(u'.'));
    QString ext = dot >= 0 ? name.mid(dot).toLower() : QString();
    // Pages served by programs show as pages.
    if (ext == u".com" || ext == u".exe" || ext == u".cgi" || ext == u".dll")
        ext = QStringLiteral(".html");

    // On a cache hit the index is the base plus the key's position, because each key is appended
    // together with its image.
    const int cached = int(cacheKeys_.indexOf(ext));
    if (cached >= 0)
        return baseIndex_ + cached;

    QIcon icon = lookupIcon(ext);
    // If the lower-case extension finds no icon, the lookup is tried again with upper case.
    if (icon.isNull())
        icon = lookupIcon(ext.toUpper());
    // A failure is not cached, so each later call reads the registrations again and lookups_
    // grows.
    if (icon.isNull())
        return 0;
    cacheKeys_.append(ext);
    // add returns the new image's index, which matches the cache arithmetic as long as images are
    // added only here.
    return images_.add(icon);
}
