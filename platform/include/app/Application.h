// BApplication: the process's one application object, a looper whose loop
// runs in the thread that calls Run() (the main thread). The constructor sets
// be_app and be_app_messenger; the destructor clears them.
//
// Run() dispatches ReadyToRun() first, then messages until a quit request is
// accepted: B_QUIT_REQUESTED asks QuitRequested(), whose default asks every
// window in turn (lock it, call its QuitRequested(), Quit() it when it
// agrees) and refuses as soon as one refuses; an application without windows
// quits on the first request. Quit() from another thread posts the quit and
// returns; Run() then returns in its own thread. The application object is
// not deleted by Quit(): main() deletes it. SIGTERM, SIGHUP and SIGINT
// post B_QUIT_REQUESTED to be_app while it exists, so that they end the
// program as a quit does.
//
// Pulse() is called every pulse interval once SetPulseRate() sets one (off
// by default). Windows register themselves (platform/app/WindowList.h), so
// CountWindows()/WindowAt() see every window that exists, application or not.
#pragma once

#include <Looper.h>
#include <Messenger.h>

#include <memory>

class BMessageRunner;
class BWindow;
namespace platform {
class QuitOnSignals;
}

class BApplication : public BLooper {
public:
    explicit BApplication(const char* signature);
    BApplication(const char* signature, status_t* error);
    ~BApplication() override;

    status_t InitCheck() const { return fInitStatus; }
    const char* Signature() const { return fSignature.c_str(); }

    thread_id Run() override;
    void Quit() override;
    bool QuitRequested() override;
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    void MessageReceived(BMessage* message) override;

    virtual void ReadyToRun();
    virtual void Pulse();
    virtual void ArgvReceived(int32 argc, char** argv);
    virtual void RefsReceived(BMessage* message);
    virtual void AboutRequested();

    void SetPulseRate(bigtime_t rate);
    bigtime_t PulseRate() const { return fPulseRate; }

    int32 CountWindows() const;
    BWindow* WindowAt(int32 index) const;
    bool IsLaunching() const { return !fReadyToRunCalled; }

    // A signature the platform accepts: a MIME type "application/<subtype>"
    // (case-insensitive), printable, without spaces or a second '/'.
    static bool IsValidSignature(const char* signature);

private:
    void Init(const char* signature, status_t* error);

    std::string fSignature;
    status_t fInitStatus = B_NO_INIT;
    bigtime_t fPulseRate = 0;
    std::unique_ptr<BMessageRunner> fPulseRunner;
    // SIGTERM, SIGHUP and SIGINT ask it to quit (be_app only).
    std::unique_ptr<platform::QuitOnSignals> fQuitOnSignals;
    bool fReadyToRunCalled = false;
    bool fQuitAccepted = false;
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;
