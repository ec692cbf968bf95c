// Reading and writing a large settings file, measured in a process of its own so that its
// peak memory is the store's alone:
//   build/bin/bench_registry [values|keys|mixedkeys] [count] [file]
// Generates a settings file in a temporary folder, then runs itself twice on it:
//   read   loads the whole store and reads every value of one key through TRegistryKey,
//          twice (the second time from the cache)
//   write  loads the store and changes one value, which writes the whole file again
// and prints for each the CPU and wall time and the peak resident memory, beside the file size.
// Shapes: `values` (default) puts count values (default 1,000,000, about 60 MB) into 1,000
// keys, a quarter of them integers; `keys` puts count keys with one value each; `mixedkeys`
// is `keys` with every other key name in lower case, so that the file is not in the order
// the reader takes its keys in (the order of their names, upper case first). The store
// refuses (and sets aside) a file over 64 MB: 400,000 keys make about 57 MB. With a file
// name the file is made there and kept (to measure other readers of it).

#include "util/registry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool generate(const QString& path, bool manyKeys, bool mixedCase, long count)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    chunk += "{\n    \"format\": \"Orvaler registry\",\n    \"keys\": {\n";
    const long keys = manyKeys ? count : 1000;
    const long perKey = manyKeys ? 1 : count / keys;
    char line[256];
    for (long k = 0; k < keys; ++k) {
        std::snprintf(line, sizeof line, "        \"HKEY_CURRENT_USER\\\\Software\\\\PelcoraSoft\\\\Bench\\\\%s%07ld\": {\n",
                      mixedCase && k % 2 ? "key" : "Key", k);
        chunk += line;
        for (long i = 0; i < perKey; ++i) {
            const long n = k * perKey + i;
            if (n % 4 == 3)
                std::snprintf(line, sizeof line, "            \"Count%07ld\": %ld", n, n);
            else
                std::snprintf(line, sizeof line, "            \"Value%07ld\": \"C:\\\\Scripts\\\\Bench\\\\file%07ld.vbs\"", n, n);
            chunk += line;
            chunk += i + 1 < perKey ? ",\n" : "\n";
        }
        chunk += k + 1 < keys ? "        },\n" : "        }\n";
        if (chunk.size() > (1 << 20)) {
            if (out.write(chunk) != chunk.size())
                return false;
            chunk.clear();
        }
    }
    chunk += "    },\n    \"version\": 1\n}\n";
    return out.write(chunk) == chunk.size();
}

int child(const char* mode)
{
    const QString key = QStringLiteral("Software\\PelcoraSoft\\Bench\\Key0000007");
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds();
    long seen = 0;
    if (std::strcmp(mode, "read") == 0) {
        for (int pass = 0; pass < 2; ++pass) {
            const TRegistryKey k = TRegistryKey::openRead(RegHive::CurrentUser, key);
            for (const QString& name : k.valueNames())
                seen += k.valueType(name) == RegValueType::Integer ? 1 : k.readString(name).size() > 0;
        }
    } else {
        if (!TRegistry::writeInteger(RegHive::CurrentUser, key, QStringLiteral("Changed"), 1))
            return 1;
        seen = 1;
    }
    std::printf("%s: %.3f s CPU, %.3f s wall, peak %ld KB (checked %ld)\n", mode, cpuSeconds() - cpu0,
                double(wall.nsecsElapsed()) / 1e9, peakKb(), seen);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "read") == 0 || std::strcmp(argv[1], "write") == 0))
        return child(argv[1]);
    QCoreApplication app(argc, argv);
    const bool mixedCase = argc > 1 && std::strcmp(argv[1], "mixedkeys") == 0;
    const bool manyKeys = mixedCase || (argc > 1 && std::strcmp(argv[1], "keys") == 0);
    const long count = argc > 2 ? std::atol(argv[2]) : 1000000;
    QTemporaryDir dir;
    const QString path = argc > 3 ? QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath()
                                  : dir.filePath(QStringLiteral("registry.json"));
    if (!dir.isValid() || !generate(path, manyKeys, mixedCase, count)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    // The store trusts its cache only for a file older than its time stamps' granularity
    // (it reads a younger one at every call); an old file is read once.
    const timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, 0);
    const qint64 size = QFileInfo(path).size();
    std::printf("file: %s, %ld %s, %.1f MB (%lld KB)\n", mixedCase ? "mixedkeys" : manyKeys ? "keys" : "values", count,
                manyKeys ? "keys of one value" : "values in 1000 keys", double(size) / 1e6, size / 1024);
    std::fflush(stdout);
    for (const char* mode : {"read", "write"}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVAL_REGISTRY_FILE"), path);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QCoreApplication::applicationFilePath(), {QLatin1String(mode)});
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            std::fprintf(stderr, "%s failed\n", mode);
            return 1;
        }
    }
    std::printf("file after the write: %.1f MB\n", double(QFileInfo(path).size()) / 1e6);
    return 0;
}
