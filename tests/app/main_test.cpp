// The program's main() itself, built into the tests under another name (it
// also defines AppReturnValue for them): its exit status after a normal run
// and after a failed start.
#define main WhirligramMain
#include "../../src/main.cpp" // NOLINT(bugprone-suspicious-include): main() under test
#undef main

#include "ProgramHarness.h"

#include "app/WindowList.h"

#include <InterfaceTestingSeams.h>

#include <thread>

using programtest::WaitFor;

namespace {

TEST(Main, ReportsAFailedStartAsANonZeroStatus)
{
    setenv("WHIRLIGRAM_DISPLAY", "headless", 1);
    AppReturnValue = 0;
    platform::FailNextAllocation(platform::AllocationKind::kWindow);
    int status = -1;
    std::thread run([&status] { status = WhirligramMain(0, nullptr); });
    run.join();
    platform::ClearAllocationFailures();
    // B_NO_MEMORY is 0x80000000, whose low eight bits, all that a process
    // exit status keeps, are 0.
    EXPECT_EQ(AppReturnValue, int(B_NO_MEMORY));
    EXPECT_EQ(status, 1);
}

TEST(Main, ReturnsZeroAfterTheWindowIsClosed)
{
    setenv("WHIRLIGRAM_DISPLAY", "headless", 1);
    AppReturnValue = 0;
    int status = -1;
    std::thread run([&status] { status = WhirligramMain(0, nullptr); });
    BWindow* window = nullptr;
    // Through the window list, not be_app, which main's thread is setting. A
    // window can be locked from here only once it has been built and shown.
    ASSERT_TRUE(WaitFor([&] {
        for (const platform::WindowEntry& entry : platform::WindowSnapshot()) {
            if (entry.looper->LockWithTimeout(1000) != B_OK)
                continue;
            window = dynamic_cast<clsMainWindow*>(entry.window);
            entry.looper->Unlock();
            if (window != nullptr)
                return true;
        }
        return false;
    }));
    BMessenger(window).SendMessage(B_QUIT_REQUESTED);
    run.join();
    EXPECT_EQ(status, 0);
}

} // namespace
