// The file panel's window: the views a user works with and what their
// buttons do. BFilePanel makes one and forwards its setters here.
//
// The window owns its views, as every window does; it holds copies of the
// panel's target and message. Its hooks run in its own thread; the setters
// are called with the window locked (BFilePanel locks it).
#pragma once

#include <FilePanel.h>
#include <Message.h>
#include <Window.h>

#include <memory>
#include <string>

class BButton;
class BScrollBar;
class BStringView;
class BTextControl;

namespace platform {

class FilePanelPoseView;

class FilePanelWindow : public BWindow {
public:
    FilePanelWindow(BFilePanel* panel, file_panel_mode mode, const BMessenger& target,
        const entry_ref* directory, uint32 nodeFlavors, bool allowMultipleSelection,
        const BMessage* message, BRefFilter* filter, bool hideWhenDone);
    ~FilePanelWindow() override;

    void MessageReceived(BMessage* message) override;
    void DispatchMessage(BMessage* message, BHandler* handler) override;
    bool QuitRequested() override;
    void Show() override;
    void Hide() override;

    // Called with the window locked.
    void SetDirectory(const std::string& path);
    const std::string& DirectoryPath() const { return fDirectory; }
    // Lists the folder again; while the panel is hidden, only notes that it
    // must be listed when it shows.
    void Refresh();
    void SetSaveText(const char* text);
    void SetButtonLabel(file_panel_button button, const char* label);
    void SetTarget(const BMessenger& target) { fTarget = target; }
    BMessenger Target() const { return fTarget; }
    void SetMessage(const BMessage* message);
    void SetRefFilter(BRefFilter* filter);
    BRefFilter* RefFilter() const { return fFilter; }
    void SetHideWhenDone(bool hide) { fHideWhenDone = hide; }
    bool HidesWhenDone() const { return fHideWhenDone; }
    file_panel_mode Mode() const { return fMode; }
    // Forgets the panel (it is being destroyed).
    void DetachPanel() { fPanel = nullptr; }

private:
    void _BuildViews();
    void _Confirm();
    void _Cancel();
    void _Send(const std::string& directory, const std::string& name);
    void _SendOpen();
    void _Refuse(const char* text);
    void _Done();
    void _Opened(int32 index);
    void _Selected(int32 index);

    BFilePanel* fPanel;
    file_panel_mode fMode;
    BMessenger fTarget;
    std::unique_ptr<BMessage> fMessage;
    BRefFilter* fFilter;
    uint32 fNodeFlavors;
    [[maybe_unused]] bool fAllowMultipleSelection; // the panel picks one entry at a time
    bool fHideWhenDone;
    std::string fDirectory;
    std::string fSaveText; // the name when there is no name field

    BView* fBackground = nullptr;
    FilePanelPoseView* fPoseView = nullptr;
    BScrollBar* fHorizontal = nullptr;
    BScrollBar* fVertical = nullptr;
    BStringView* fCount = nullptr;
    BStringView* fPath = nullptr;
    BTextControl* fName = nullptr;
    BButton* fDefault = nullptr;
    BButton* fCancel = nullptr;
};

} // namespace platform
