#include <FilePanel.h>

#include "filepanel/FilePanelWindow.h"

#include <Directory.h>
#include <Message.h>

BRefFilter::~BRefFilter() = default;

// The window is made locked by this thread, as every window is. The panel
// lets go of that lock at once, so that any thread may set the panel up
// before it is first shown; the first Show locks it and starts its thread.
BFilePanel::BFilePanel(file_panel_mode mode, BMessenger* target, const entry_ref* directory,
    uint32 nodeFlavors, bool allowMultipleSelection, BMessage* message, BRefFilter* filter,
    bool modal, bool hideWhenDone)
{
    (void)modal; // FIXME: a modal panel does not block its application's other windows yet.
    fWindow = new platform::FilePanelWindow(this, mode, target != nullptr ? *target : BMessenger(),
        directory, nodeFlavors, allowMultipleSelection, message, filter, hideWhenDone);
    fWindowMessenger = BMessenger(nullptr, fWindow);
    fWindow->Unlock();
}

BFilePanel::~BFilePanel()
{
    // The window may be gone already when the application quit it.
    if (fWindowMessenger.LockTarget()) {
        fWindow->DetachPanel();
        fWindow->Quit();
    }
}

namespace {

// Locks the panel's window for a setter; false when it is gone.
class PanelLock {
public:
    explicit PanelLock(const BMessenger& window)
        : fLocked(window.LockTarget())
        , fWindow(window)
    {
    }
    ~PanelLock()
    {
        if (fLocked) {
            BLooper* looper = nullptr;
            fWindow.Target(&looper);
            if (looper != nullptr)
                looper->Unlock();
        }
    }
    explicit operator bool() const { return fLocked; }

private:
    bool fLocked;
    BMessenger fWindow;
};

} // namespace

void BFilePanel::Show()
{
    if (!fWindowMessenger.IsValid())
        return;
    if (!fStarted) {
        // The first Show hands the creator's lock over and starts the thread.
        fStarted = true;
        fWindow->Show();
        return;
    }
    PanelLock lock(fWindowMessenger);
    if (!lock)
        return;
    // A panel that shows already, perhaps under other windows, comes to the
    // front with the keyboard.
    if (fWindow->IsHidden())
        fWindow->Show();
    else
        fWindow->Activate();
}

void BFilePanel::Hide()
{
    PanelLock lock(fWindowMessenger);
    if (lock && !fWindow->IsHidden())
        fWindow->Hide();
}

bool BFilePanel::IsShowing() const
{
    PanelLock lock(fWindowMessenger);
    return lock && !fWindow->IsHidden();
}

BWindow* BFilePanel::Window() const
{
    return fWindow;
}

void BFilePanel::SetTarget(BMessenger target)
{
    PanelLock lock(fWindowMessenger);
    if (lock)
        fWindow->SetTarget(target);
}

BMessenger BFilePanel::Messenger() const
{
    PanelLock lock(fWindowMessenger);
    return lock ? fWindow->Target() : BMessenger();
}

void BFilePanel::SetMessage(BMessage* message)
{
    PanelLock lock(fWindowMessenger);
    if (lock)
        fWindow->SetMessage(message);
}

void BFilePanel::SetRefFilter(BRefFilter* filter)
{
    PanelLock lock(fWindowMessenger);
    if (lock)
        fWindow->SetRefFilter(filter);
}

BRefFilter* BFilePanel::RefFilter() const
{
    PanelLock lock(fWindowMessenger);
    return lock ? fWindow->RefFilter() : nullptr;
}

void BFilePanel::SetSaveText(const char* text)
{
    PanelLock lock(fWindowMessenger);
    if (lock)
        fWindow->SetSaveText(text);
}

void BFilePanel::SetButtonLabel(file_panel_button button, const char* label)
{
    PanelLock lock(fWindowMessenger);
    if (lock)
        fWindow->SetButtonLabel(button, label);
}

void BFilePanel::SetPanelDirectory(const entry_ref* directory)
{
    if (directory == nullptr)
        return;
    SetPanelDirectory(directory->Path().c_str());
}

void BFilePanel::SetPanelDirectory(const char* path)
{
    if (path == nullptr)
        return;
    PanelLock lock(fWindowMessenger);
    if (lock)
        fWindow->SetDirectory(path);
}

void BFilePanel::SetPanelDirectory(const BDirectory* directory)
{
    if (directory != nullptr)
        SetPanelDirectory(directory->PathString().c_str());
}

void BFilePanel::GetPanelDirectory(entry_ref* directory) const
{
    if (directory == nullptr)
        return;
    PanelLock lock(fWindowMessenger);
    if (!lock)
        return;
    BEntry entry(fWindow->DirectoryPath().c_str());
    if (entry.GetRef(directory) != B_OK)
        *directory = entry_ref(fWindow->DirectoryPath(), ".");
}

void BFilePanel::Refresh()
{
    PanelLock lock(fWindowMessenger);
    if (lock)
        fWindow->Refresh();
}

void BFilePanel::SetHideWhenDone(bool hideWhenDone)
{
    PanelLock lock(fWindowMessenger);
    if (lock)
        fWindow->SetHideWhenDone(hideWhenDone);
}

bool BFilePanel::HidesWhenDone() const
{
    PanelLock lock(fWindowMessenger);
    return lock && fWindow->HidesWhenDone();
}

file_panel_mode BFilePanel::PanelMode() const
{
    return fWindow->Mode();
}

void BFilePanel::SendMessage(const BMessenger* target, BMessage* message)
{
    if (target != nullptr && message != nullptr)
        target->SendMessage(message);
}

void BFilePanel::WasHidden() { }

void BFilePanel::SelectionChanged() { }
