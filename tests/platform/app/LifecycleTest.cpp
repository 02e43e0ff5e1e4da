// The program's life at the level of this kit: an application with one
// window, a drawing thread that borrows the window and an image lock, a stop
// that kills it from the window's thread, and a close that quits everything.
#include "AppTestSupport.h"

#include "app/WindowList.h"
#include "kernel/KillPoint.h"

#include <AppDefs.h>
#include <Application.h>

namespace {

constexpr uint32 kDraw = 'draw';
constexpr uint32 kStop = 'Stdr';

struct Shared {
    BLooper* image = nullptr; // a never-run looper standing in for an offscreen bitmap
    std::atomic<int64> strokes { 0 };
    std::atomic<bool> drawerStarted { false };
    std::atomic<status_t> stopResult { 1 };
};

int32 Drawer(void* data);

class Window : public RecordingLooper {
public:
    Window(std::shared_ptr<Record> record, Shared* shared)
        : RecordingLooper(std::move(record), "main window")
        , fShared(shared)
    {
        platform::RegisterWindow(reinterpret_cast<BWindow*>(this), this);
    }
    ~Window() override { platform::UnregisterWindow(reinterpret_cast<BWindow*>(this)); }

    void MessageReceived(BMessage* message) override
    {
        RecordingLooper::MessageReceived(message);
        switch (message->what) {
        case kDraw:
            fDrawer = spawn_thread(Drawer, "Drawer", B_REAL_TIME_DISPLAY_PRIORITY, this);
            resume_thread(fDrawer);
            break;
        case kStop:
            fShared->stopResult = kill_thread(fDrawer);
            break;
        }
    }
    bool QuitRequested() override
    {
        be_app->PostMessage(B_QUIT_REQUESTED);
        return true;
    }

    Shared* fShared;
    thread_id fDrawer = -1;
};

int32 Drawer(void* data)
{
    auto* window = static_cast<Window*>(data);
    Shared* shared = window->fShared;
    if (!window->Lock())
        return B_ERROR;
    window->Unlock();
    if (!shared->image->Lock())
        return B_ERROR;
    shared->drawerStarted = true;
    for (;;) { // strokes until killed
        platform::KillPoint();
        shared->strokes++;
    }
}

__attribute__((no_sanitize("vptr"))) status_t LockGoneWindow(BLooper* window)
{
    return window->LockWithTimeout(30'000'000);
}

} // namespace

TEST(Lifecycle, StopKillsTheDrawerAndClosingQuitsEverything)
{
    Shared shared;
    shared.image = new BLooper("image");
    shared.image->Unlock(); // its creator lets go, as a bitmap does

    auto record = std::make_shared<Record>();
    auto* app = new BApplication("application/x-vnd.test-lifecycle");
    auto* window = new Window(record, &shared);
    window->PostMessage(kDraw);
    window->Run();

    std::thread user([&] {
        for (int i = 0; i < 10'000 && !shared.drawerStarted; i++)
            snooze(1'000);
        snooze(20'000);
        window->PostMessage(kStop);
        record->WaitFor(2);
        snooze(20'000);
        window->PostMessage(B_QUIT_REQUESTED); // the close box
    });
    app->Run();
    user.join();

    EXPECT_TRUE(record->WaitDeleted(std::chrono::milliseconds(0)));
    EXPECT_EQ(shared.stopResult.load(), B_OK);
    EXPECT_GT(shared.strokes.load(), 0);
    const int64 strokes = shared.strokes.load();
    snooze(20'000);
    EXPECT_EQ(shared.strokes.load(), strokes); // the drawer is gone
    EXPECT_EQ(shared.image->LockWithTimeout(1'000'000), B_OK); // and left the image free
    shared.image->Quit();
    EXPECT_EQ(LockGoneWindow(window), B_BAD_VALUE); // what the application's destructor asks
    delete app;
    EXPECT_EQ(be_app, nullptr);
}
