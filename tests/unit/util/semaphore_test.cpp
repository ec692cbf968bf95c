#include "util/semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(Semaphore, CountsDownAndTimesOut)
{
    TSemaphore sem(QString(), 2);
    EXPECT_TRUE(sem.Wait(0));
    EXPECT_TRUE(sem.Wait(0));
    EXPECT_FALSE(sem.Wait(0));
    EXPECT_FALSE(sem.Wait(20));
    EXPECT_TRUE(sem.Release());
    EXPECT_TRUE(sem.Wait(0));
}

TEST(Semaphore, ReleaseNeverPassesMaximum)
{
    TSemaphore sem(QString(), 1);
    EXPECT_FALSE(sem.Release());
    EXPECT_TRUE(sem.Wait(0));
    EXPECT_FALSE(sem.Wait(0));
}

TEST(Semaphore, ReleaseFromAnotherThreadWakesWaiter)
{
    TSemaphore sem(QString(), 1);
    ASSERT_TRUE(sem.Wait(-1));
    std::atomic<bool> obtained{false};
    std::thread waiter([&] { obtained = sem.Wait(10000); });
    sem.Release();
    waiter.join();
    EXPECT_TRUE(obtained);
}

TEST(Semaphore, SameNameSharesCount)
{
    TSemaphore a(QStringLiteral("util-test-shared"), 1);
    TSemaphore b(QStringLiteral("util-test-shared"), 1);
    TSemaphore other(QStringLiteral("util-test-other"), 1);
    EXPECT_TRUE(a.Wait(0));
    EXPECT_FALSE(b.Wait(0));
    EXPECT_TRUE(other.Wait(0));
    EXPECT_TRUE(b.Release());
    EXPECT_TRUE(a.Wait(0));
}

} // namespace
