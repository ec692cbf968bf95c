#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The engine under the model waits and fires its timers in the Qt event loop.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Nothing here may touch the user's own settings.
    QTemporaryDir settings;
    qputenv("ORVAL_REGISTRY_FILE", settings.filePath(QStringLiteral("registry.json")).toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
