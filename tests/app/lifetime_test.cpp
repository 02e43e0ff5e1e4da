// The application's start and end: a normal run, and a main window or a
// background view that cannot be made.
#include "ProgramHarness.h"

#include <InterfaceTestingSeams.h>
#include <OS.h>

#include <chrono>
#include <cstdlib>
#include <string>

using programtest::WaitFor;

namespace {

// Runs the application as main() does, in a thread of its own, and returns
// how long the teardown (deleting the application) took.
struct RunResult {
    int returnValue = 0;
    int windowsAtStart = 0;
    bool emptyWindow = false;
    double teardownSeconds = 0;
};

RunResult RunUntilItQuitsByItself()
{
    RunResult run;
    std::thread loop([&run] {
        setenv("WHIRLIGRAM_DISPLAY", "headless", 1);
        AppReturnValue = 0;
        new clsApp();
        run.windowsAtStart = int(be_app->CountWindows());
        for (int32 i = 0; i < be_app->CountWindows(); i++) {
            if (auto* w = dynamic_cast<clsMainWindow*>(be_app->WindowAt(i)))
                run.emptyWindow = w->CountChildren() == 0 && w->Drawing == nullptr;
        }
        be_app->Run();
        const auto start = std::chrono::steady_clock::now();
        delete be_app;
        run.teardownSeconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.returnValue = AppReturnValue;
    });
    loop.join();
    return run;
}

TEST(Lifetime, MainWindowThatCannotBeMadeEndsTheRunWithNoMemory)
{
    platform::FailNextAllocation(platform::AllocationKind::kWindow);
    const RunResult run = RunUntilItQuitsByItself();
    platform::ClearAllocationFailures();
    EXPECT_EQ(run.returnValue, int(B_NO_MEMORY));
    EXPECT_EQ(run.windowsAtStart, 0);
}

TEST(Lifetime, BackgroundViewThatCannotBeMadeLeavesAnEmptyWindowAndNoMemory)
{
    // The background view is the first view the window makes.
    platform::FailNextAllocation(platform::AllocationKind::kView);
    const RunResult run = RunUntilItQuitsByItself();
    platform::ClearAllocationFailures();
    EXPECT_EQ(run.returnValue, int(B_NO_MEMORY));
    EXPECT_EQ(run.windowsAtStart, 1);
    EXPECT_TRUE(run.emptyWindow);
}

TEST(Lifetime, ClosingTheWindowEndsANormalRunWithoutWaiting)
{
    programtest::RunningProgram program;
    const BMessenger window(program.window);
    // The close box.
    window.SendMessage(B_QUIT_REQUESTED);
    const auto start = std::chrono::steady_clock::now();
    program.Join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(AppReturnValue, 0);
    EXPECT_EQ(be_app, nullptr);
    EXPECT_NE(window.LockTargetWithTimeout(0), B_OK) << "the window is still there";
}

} // namespace
