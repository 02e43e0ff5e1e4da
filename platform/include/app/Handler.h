// BHandler: something that receives messages in a looper's thread. A handler
// belongs to at most one looper (AddHandler); its hooks run in that looper's
// thread with the looper locked. Every handler has a token by which
// messengers name it; a messenger to a deleted handler finds nothing.
//
// The next handler is the one a message goes on to when this handler does
// not understand it: by default the handler's looper (none for the looper
// itself). The default MessageReceived passes the message on, and at the end
// of the chain answers a waiting sender with B_MESSAGE_NOT_UNDERSTOOD; it
// changes nothing else.
#pragma once

#include <SupportDefs.h>

#include <string>

class BLooper;
class BMessage;

class BHandler {
public:
    explicit BHandler(const char* name = nullptr);
    virtual ~BHandler();

    virtual void MessageReceived(BMessage* message);

    BLooper* Looper() const { return fLooper; }
    void SetName(const char* name);
    const char* Name() const;
    virtual void SetNextHandler(BHandler* handler);
    BHandler* NextHandler() const { return fNextHandler; }

    // Locks this handler's looper and checks that the handler still belongs
    // to it. False when the handler has no looper or the looper is gone.
    bool LockLooper();
    status_t LockLooperWithTimeout(bigtime_t timeout);
    void UnlockLooper();

    // The layer's name for this handler in messengers and in posted messages.
    int32 Token() const { return fToken; }

private:
    friend class BLooper;
    void SetLooper(BLooper* looper);

    std::string fName;
    bool fHasName = false;
    BLooper* fLooper = nullptr;
    BHandler* fNextHandler = nullptr;
    int32 fToken;
};
