/*
 * Sets up the application object, runs its message loop and routes application messages to hook
 * methods. An object built while be_app is null becomes be_app; one built while another holds that
 * place reports B_ALREADY_RUNNING or a bad signature. Run gives up the construction lock, takes
 * the lock in its own thread, calls ReadyToRun through DispatchMessage and then enters the loop,
 * unless a quit came first. Quit sets fQuitting or posts to the loop, depending on the calling
 * thread.
 */
#include <AppDefs.h>
#include <Application.h>
#include <MessageRunner.h>

#include "app/LooperRecord.h"
#include "app/QuitOnSignals.h"
#include "app/WindowList.h"
#include "kernel/OutOfMemory.h"

#include <cctype>
#include <cstdio>
#include <cstring>

BApplication* be_app = nullptr;
BMessenger be_app_messenger;

BApplication::BApplication(const char* signature)
    : BLooper("application")
{
    Init(signature, nullptr);
}

BApplication::BApplication(const char* signature, status_t* error)
    : BLooper("application")
{
    Init(signature, error);
}

void BApplication::Init(const char* signature, status_t* error)
{
    platform::EndIfAddressSpaceTooSmall();
    platform::EndCleanlyWhenOutOfMemory();
    // A std::string must not be built from null, and the error text below prints this copy, so
    // null becomes an empty string.
    fSignature = signature != nullptr ? signature : "";
    fInitStatus = B_OK;
    if (!IsValidSignature(signature)) {
        fInitStatus = B_BAD_VALUE;
        if (error == nullptr)
            std::fprintf(stderr,
                "BApplication: bad signature \"%s\": it must be a MIME type "
                "\"application/...\"\n",
                fSignature.c_str());
    } else if (be_app != nullptr) {
        fInitStatus = B_ALREADY_RUNNING;
    }
    if (error != nullptr)
        *error = fInitStatus;
    if (be_app == nullptr) {
        be_app = this;
        be_app_messenger = BMessenger(this);
        fQuitOnSignals = std::make_unique<platform::QuitOnSignals>(this);
    }
}

BApplication::~BApplication()
{
    // Both objects were made with this application as their target, so they go first, while it is
    // still whole.
    fQuitOnSignals.reset();
    fPulseRunner.reset();
    // Only the object that be_app points to clears the globals; a second application object leaves
    // those of the first alone.
    if (be_app == this) {
        be_app = nullptr;
        be_app_messenger = BMessenger();
    }
}

// The prefix is compared without regard to case and is 12 characters long, so "application/x-demo"
// (18) passes, while "application/" alone fails. The longest signature accepted has 254
// characters.
bool BApplication::IsValidSignature(const char* signature)
{
    static const char kPrefix[] = "application/";
    const size_t prefixLength = sizeof(kPrefix) - 1;
    if (signature == nullptr || strncasecmp(signature, kPrefix, prefixLength) != 0)
        return false;
    const size_t length = std::strlen(signature);
    if (length == prefixLength || length >= 255)
        return false;
    for (size_t i = prefixLength; i < length; i++) {
        // Unsigned, so that bytes from 0x80 up fall under the 0x7f test instead of counting as
        // negative and therefore below a space.
        const unsigned char c = signature[i];
        if (c <= ' ' || c >= 0x7f || std::strchr("/\\()<>@,;:\"[]?=", c) != nullptr)
            return false;
    }
    return true;
}

thread_id BApplication::Run()
{
    fRunCalled = true;
    const thread_id self = find_thread(nullptr);
    platform::FindLooper(this)->thread.store(self);
    // The constructor's lock goes, as a looper's does when it starts to run.
    if (IsLocked())
        Unlock();
    else
        platform::HandOverConstructionLock(*platform::FindLooper(this));

    Lock();
    BMessage ready(B_READY_TO_RUN);
    DispatchMessage(&ready, this);
    fReadyToRunCalled = true;
    // ReadyToRun may have called Quit, which in this thread only sets fQuitting; the loop is then
    // not entered at all.
    if (!fQuitting)
        RunLoop(); // returns with the lock held once a quit is accepted
    Unlock();
    fQuitting = false;
    return self;
}

// Before Run, or in the application's own thread, a flag is enough. Another thread posts
// kQuitLooperCode instead, so the quit takes its turn in the queue behind messages already posted.
void BApplication::Quit()
{
    if (!fRunCalled || find_thread(nullptr) == Thread()) {
        fQuitting = true;
        return;
    }
    auto quit = std::make_unique<BMessage>(platform::kQuitLooperCode);
    quit->DeliveryInfo().targetToken = Token();
    platform::PostToLooper(platform::FindLooper(this), std::move(quit));
}

// A window of the snapshot may be deleted before its turn (a dialog its
// parent closed on quitting): locking it then fails cleanly, but the call on
// the freed object is one the vptr check would read it for.
__attribute__((no_sanitize("vptr"))) bool BApplication::QuitRequested()
{
    for (const platform::WindowEntry& entry : platform::WindowSnapshot()) {
        BLooper* window = entry.looper;
        if (!window->Lock())
            continue; // it went away meanwhile
        if (!window->QuitRequested()) {
            // One refusal stops the whole quit, but windows earlier in the snapshot have already
            // been told to quit and are not brought back.
            window->Unlock();
            return false;
        }
        window->Quit();
    }
    return true;
}

void BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
    if (handler != this) {
        BLooper::DispatchMessage(message, handler);
        return;
    }
    switch (message->what) {
    case B_READY_TO_RUN:
        ReadyToRun();
        break;
    case B_PULSE:
        Pulse();
        break;
    case B_ABOUT_REQUESTED:
        AboutRequested();
        break;
    case B_REFS_RECEIVED:
        RefsReceived(message);
        break;
    case B_ARGV_RECEIVED: {
        int32 argc = 0;
        if (message->FindInt32("argc", &argc) != B_OK || argc <= 0)
            break;
        // The pointers are borrowed from the message, so they serve only during ArgvReceived. The
        // count passed on is that of the strings found: an "argc" of 3 with two "argv" strings
        // gives 2.
        std::vector<char*> argv;
        for (int32 i = 0; i < argc; i++) {
            const char* argument = nullptr;
            if (message->FindString("argv", i, &argument) != B_OK)
                break;
            argv.push_back(const_cast<char*>(argument));
        }
        ArgvReceived(int32(argv.size()), argv.data());
        break;
    }
    default:
        BLooper::DispatchMessage(message, handler);
        break;
    }
}

void BApplication::MessageReceived(BMessage* message)
{
    BLooper::MessageReceived(message);
}

void BApplication::ReadyToRun() { }

void BApplication::Pulse() { }

void BApplication::ArgvReceived(int32 argc, char** argv)
{
    (void)argc;
    (void)argv;
}

void BApplication::RefsReceived(BMessage* message)
{
    (void)message;
}

void BApplication::AboutRequested() { }

void BApplication::SetPulseRate(bigtime_t rate)
{
    // The old runner goes before the new one is made, so two never pulse at once. A rate of zero
    // or below, such as -5, is kept as 0 and leaves no runner.
    fPulseRunner.reset();
    fPulseRate = rate > 0 ? rate : 0;
    if (fPulseRate > 0) {
        BMessage pulse(B_PULSE);
        fPulseRunner = std::make_unique<BMessageRunner>(BMessenger(this), &pulse, fPulseRate);
    }
}

int32 BApplication::CountWindows() const
{
    return int32(platform::WindowSnapshot().size());
}

BWindow* BApplication::WindowAt(int32 index) const
{
    // Each call takes a fresh snapshot, so an index checked against an earlier CountWindows may be
    // out of range by now and give null.
    const auto windows = platform::WindowSnapshot();
    if (index < 0 || index >= int32(windows.size()))
        return nullptr;
    return windows[index].window;
}
