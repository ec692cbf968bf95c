#pragma once
// Resources every window shares: the small icons of file types in one image list.

#include <QIcon>
#include <QObject>
#include <QStringList>
#include <QVector>

// The shared list of 16x16 images: three built-in ones first (0 a text document, 1 a
// document page, 2 an application window with documents), then one per file type met.
class TImageList {
public:
    int count() const { return int(images_.size()); }
    int add(const QIcon& icon) { images_.push_back(icon); return count() - 1; }
    QIcon icon(int index) const { return index >= 0 && index < count() ? images_[index] : QIcon(); }

private:
    QVector<QIcon> images_;
};

class TShareResourceDataModule : public QObject {
    Q_OBJECT
public:
    explicit TShareResourceDataModule(QObject* parent = nullptr);
    ~TShareResourceDataModule() override;

    TImageList& FileExtImageList() { return images_; }

    // Image index of the small icon for the file's type; 0 when the type has no icon.
    int GetFileIconIndex(const QString& fileName);

    // How many times the file-type registrations were read; lets callers see the cache work.
    int registryLookups() const { return lookups_; }

private:
    QIcon lookupIcon(const QString& extension);

    TImageList images_;
    int baseIndex_ = 0;
    QStringList cacheKeys_; // lower-case extensions, in the order their icons were added
    int lookups_ = 0;
};

// The program's one module; created before the main window.
extern TShareResourceDataModule* ShareResourceDataModule;

// Reads the file-type registration under HKEY_CLASSES_ROOT: the DefaultIcon text of the
// extension's type split into file and icon index. Returns false when there is none.
bool ReadDefaultIcon(const QString& extension, QString& iconFile, int& iconIndex);
