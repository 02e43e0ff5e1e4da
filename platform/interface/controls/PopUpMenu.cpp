/*
 * Shows a menu at a point on screen with no menu bar or field behind it. Go() starts a looper to
 * act as the menu's owner, and the pop-up window reports the choice and the closing to it. The
 * result travels through a small state shared by both threads: a synchronous call waits on it and
 * then acts on the item itself, while an asynchronous call returns at once and leaves that to the
 * looper.
 */
#include <PopUpMenu.h>

#include <Looper.h>
#include <MenuItem.h>
#include <Message.h>

#include "interface/controls/MenuWindow.h"
#include "kernel/KillPoint.h"

#include <memory>
#include <mutex>

namespace {

// What Go() waits for: the pop-up window's answer.
struct GoState {
    std::mutex lock;
    platform::WaitCondition changed;
    bool closed = false;
    int32 chosen = -1;
};

// A looper that stands in for a menu bar or field as the owner of a menu
// opened by Go(). With async it also marks and invokes the chosen item and
// then quits; otherwise Go() does that in the caller's thread.
class PopUpTracker : public BLooper {
public:
    PopUpTracker(BMenu* menu, std::shared_ptr<GoState> state, bool async, bool deliver)
        : BLooper("pop-up tracker")
        , fMenu(menu)
        , fState(std::move(state))
        , fAsync(async)
        , fDeliver(deliver)
    {
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what == platform::kMsgMenuChosen) {
            int32 index = -1;
            message->FindInt32("index", &index);
            std::lock_guard<std::mutex> guard(fState->lock);
            // Only stored here: the window sends the choice before the closing notice, and it is
            // the closing notice that ends the wait.
            fState->chosen = index;
            return;
        }
        if (message->what != platform::kMsgMenuClosed) {
            BLooper::MessageReceived(message);
            return;
        }
        int32 chosen;
        {
            // Scoped so that the lock is released before the item is invoked.
            std::lock_guard<std::mutex> guard(fState->lock);
            fState->closed = true;
            chosen = fState->chosen;
            fState->changed.NotifyAll();
        }
        if (fAsync) {
            BMenuItem* item = fMenu->ItemAt(chosen);
            if (item != nullptr && fDeliver) {
                if (fMenu->IsRadioMode())
                    item->SetMarked(true);
                item->Invoke();
            }
            Quit();
        }
    }

private:
    BMenu* fMenu;
    // Shared, because an asynchronous Go() returns while the tracker still uses it.
    std::shared_ptr<GoState> fState;
    bool fAsync;
    bool fDeliver;
};

} // namespace

BPopUpMenu::BPopUpMenu(const char* name, bool radioMode, bool labelFromMarked, menu_layout layout)
    : BMenu(name, layout)
{
    SetRadioMode(radioMode);
    if (labelFromMarked)
        SetLabelFromMarked(true);
}

BPopUpMenu::~BPopUpMenu() = default;

BMenuItem* BPopUpMenu::Go(BPoint where, bool deliversMessage, bool, bool async)
{
    platform::KillPoint();
    auto state = std::make_shared<GoState>();
    auto* tracker = new PopUpTracker(this, state, async, deliversMessage);
    tracker->Run();

    platform::MenuOpening opening;
    opening.menu = this;
    opening.owner = BMessenger(tracker);
    opening.where = where;
    opening.buttonHeld = true;
    const BMessenger window = platform::OpenMenu(opening);
    if (!window.IsValid()) {
        // Quit() needs the looper locked, here and after the wait below.
        tracker->Lock();
        tracker->Quit();
        return nullptr;
    }
    if (async)
        return nullptr;

    int32 chosen;
    {
        std::unique_lock<std::mutex> lock(state->lock);
        state->changed.WaitFor(lock, [&state] { return state->closed; });
        chosen = state->chosen;
    }
    tracker->Lock();
    tracker->Quit();
    // Without a choice the index is still -1, so no item is found and the caller gets null.
    BMenuItem* item = ItemAt(chosen);
    if (item != nullptr && deliversMessage) {
        if (IsRadioMode())
            item->SetMarked(true);
        item->Invoke();
    }
    return item;
}
