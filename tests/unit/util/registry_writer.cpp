// Test helper for the registry store.
//   registry_writer write <key path> <prefix> <count> [sync]
//       writes <count> string values "<prefix><i>" = "<prefix>-value-<i>" under HKCU\<key path>,
//       one write per value, exits 0 when all were written. With "sync" it first waits for
//       a line on stdin, so that a test can let several writers go at the same moment.
//   registry_writer dump <key path>
//       reads the key twice and prints "<name>=<value>" per value (strings and integers).
// The store file comes from ORVAL_REGISTRY_FILE, as in the program.

#include "util/registry.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>

int main(int argc, char** argv)
{
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "write") == 0) {
        if (argc == 6 && std::strcmp(argv[5], "sync") == 0) {
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                return 3;
        }
        const QString path = QString::fromLocal8Bit(argv[2]);
        const QString prefix = QString::fromLocal8Bit(argv[3]);
        const int count = std::atoi(argv[4]);
        try {
            const TRegistryKey key = TRegistryKey::openWrite(RegHive::CurrentUser, path);
            for (int i = 0; i < count; ++i)
                key.writeString(prefix + QString::number(i),
                                prefix + QStringLiteral("-value-") + QString::number(i));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "write failed: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0) {
        const QString path = QString::fromLocal8Bit(argv[2]);
        for (int pass = 0; pass < 2; ++pass) {
            const TRegistryKey key = TRegistryKey::openRead(RegHive::CurrentUser, path);
            for (const QString& name : key.valueNames()) {
                const QString text = key.valueType(name) == RegValueType::Integer
                                         ? QString::number(key.readInteger(name))
                                         : key.readString(name);
                std::printf("%s=%s\n", name.toUtf8().constData(), text.toUtf8().constData());
            }
        }
        return 0;
    }
    std::fprintf(stderr, "usage: registry_writer write <path> <prefix> <count> | dump <path>\n");
    return 2;
}
