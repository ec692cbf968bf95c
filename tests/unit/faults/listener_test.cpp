// A debugger or host that lists the directory while another one is setting up its socket must
// neither fail to reach it for good nor remove it as the leftover of a dead process.

#include "platform/protocol/framedconnection.h"
#include "platform/protocol/mdmdirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orval::protocol;

namespace {

struct HookReset {
    ~HookReset() { LocalListener::onBoundForTest = nullptr; }
};

} // namespace

TEST(ListenerSetUpTest, ASocketNotYetListeningIsNeitherListedNorRemoved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    HookReset reset;
    for (const auto kind : {mdm::EntryKind::Application, mdm::EntryKind::Debugger}) {
        const QString path = mdm::newSocketPath(dir.path(), kind);
        bool listed = true, removed = true;
        LocalListener::onBoundForTest = [&](const QString& p) {
            // what the other side does at this moment: list, connect, and on a refusal
            // check whether the socket is a leftover
            listed = false;
            for (const mdm::Entry& e : mdm::listEntries(dir.path(), kind))
                listed = listed || e.path == p;
            removed = mdm::removeIfStale({kind, p, QCoreApplication::applicationPid()});
        };
        LocalListener listener;
        QString why;
        ASSERT_TRUE(listener.listen(path, &why)) << why.toStdString();
        LocalListener::onBoundForTest = nullptr;
        EXPECT_FALSE(listed) << "listed before it listens";
        EXPECT_FALSE(removed) << "removed while it was setting up";

        // once set up: listed under its name alone, reachable, owner only
        ASSERT_EQ(mdm::listEntries(dir.path(), kind).size(), 1);
        EXPECT_EQ(mdm::listEntries(dir.path(), kind).first().path, path);
        int err = 0;
        EXPECT_NE(FramedConnection::connectTo(path, &why, &err, 2000), nullptr) << why.toStdString();
        EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                  QFile::Permissions());
        listener.close();
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
            << QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString();
    }
}

TEST(ListenerSetUpTest, APathInUseIsNotTakenOver)
{
    QTemporaryDir dir;
    const QString path = mdm::newSocketPath(dir.path(), mdm::EntryKind::Application);
    LocalListener first, second;
    QString why;
    ASSERT_TRUE(first.listen(path, &why)) << why.toStdString();
    EXPECT_FALSE(second.listen(path, &why));
    EXPECT_FALSE(second.isListening());
    // the first one still answers at the path
    int err = 0;
    auto c = FramedConnection::connectTo(path, &why, &err, 2000);
    ASSERT_NE(c, nullptr) << why.toStdString();
    EXPECT_NE(first.accept(), nullptr);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
}
