#include "util/semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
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

// The kernel's view of a thread of this process: 'S' while it sleeps (blocked in a wait).
char ThreadState(pid_t tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

TEST(Semaphore, ReleaseFromAnotherThreadWakesWaiter)
{
    TSemaphore sem(QString(), 1);
    ASSERT_TRUE(sem.Wait(-1));
    std::atomic<pid_t> waiterTid{0};
    std::atomic<int> obtained{-1};
    std::thread waiter([&] {
        waiterTid = pid_t(::syscall(SYS_gettid));
        obtained = sem.Wait(30000) ? 1 : 0;
    });
    // Release only once the waiter is really blocked in its wait, so the release is what
    // wakes it (and not a unit it finds on its way in).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((waiterTid == 0 || ThreadState(waiterTid) != 'S') && obtained == -1
           && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(obtained, -1) << "the waiter got a unit that was taken";
    EXPECT_EQ(ThreadState(waiterTid), 'S');
    EXPECT_TRUE(sem.Release());
    waiter.join();
    EXPECT_EQ(obtained, 1);
    EXPECT_FALSE(sem.Wait(0));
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
