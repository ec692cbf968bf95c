#pragma once
// Points the registry store at a file in a fresh temporary folder for each test.

#include <QByteArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        saved = qgetenv("ORVAL_REGISTRY_FILE");
        file = dir.filePath(QStringLiteral("registry.json"));
        qputenv("ORVAL_REGISTRY_FILE", file.toLocal8Bit());
    }
    void TearDown() override
    {
        if (saved.isNull())
            qunsetenv("ORVAL_REGISTRY_FILE");
        else
            qputenv("ORVAL_REGISTRY_FILE", saved);
    }

    QTemporaryDir dir;
    QString file;
    QByteArray saved;
};
