#pragma once
// The process-wide cache of the registry file and the only code that touches the file.
// Used through registry.h; other code has no reason to include this.
//
// File: ORVAL_REGISTRY_FILE, or <GenericConfigLocation>/orvaler/registry.json. A JSON text
// with one entry per key, named by its full path, holding that key's values (strings as JSON
// strings, 32-bit integers as JSON numbers):
//   { "format": "Orvaler registry", "version": 1,
//     "keys": { "HKEY_CURRENT_USER\\Software\\PelcoraSoft": { "MRU": "a.vbs", "Count": 3 } } }
//
// Every write takes an advisory lock on "<file>.lock", reads the file again (unless the
// cached tree is known to be what the file holds, as for reads below), applies the change
// and replaces the file atomically (temporary file "<file>.tmp-*", fsync, rename), so
// concurrent writers never lose each other's values; temporary files a killed writer left
// are removed by the next writer. Only a regular file is read (opened without waiting) or
// replaced; a symbolic link at the path is never written through. Reads use the cached
// tree while the file's identity, size and time stamp are unchanged. A file that cannot be
// parsed is renamed aside to "<file>.damaged-<time>" (never deleted), one warning goes to
// stderr, and the store starts empty.

#include "util/registry_tree.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace regstore {

class Store {
public:
    static Store& instance();

    // Runs `reader` on the current tree (the file is re-read first when it changed).
    void read(const std::function<void(const Tree&)>& reader);

    // Locks the file, re-reads it, runs `change` on the tree and writes the file when
    // `change` returns true. Throws ERegistryException when the file cannot be written.
    void write(const std::function<bool(Tree&)>& change);

    // Path of the file now in use.
    static QString filePath();

private:
    Store() = default;
    struct FileStamp {
        bool exists = false;
        unsigned long long device = 0, inode = 0;
        long long size = 0, mtimeSec = 0, mtimeNsec = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp stampOf(const QString& path);

    void switchToCurrentPath();
    bool cacheIsCurrent() const;
    // What load() does with a file that cannot be parsed: leave it and mark the cache
    // unloaded (the caller retries under the lock), rename it aside (the caller holds the
    // lock), or keep it in place and start empty.
    enum class Damage { Defer, SetAside, Keep };
    // Reads and parses the file into m_tree. Returns false when an existing file could not
    // be read at all (then m_tree is empty).
    bool load(Damage damage, int attempt = 0);
    void save();
    void removeStaleTemporaries();
    void warnOnce(const FileStamp& stamp, const QString& text);

    std::mutex m_mutex;
    QString m_path;
    Tree m_tree;
    FileStamp m_stamp;
    bool m_loaded = false;
    bool m_racy = true;
    // The tree is what the file holds (or held when it was read): false after a file that
    // could not be read or was damaged and left in place, which a write must never replace
    // with the empty tree it stands for.
    bool m_matchesFile = false;
    std::vector<FileStamp> m_warned;
};

} // namespace regstore
