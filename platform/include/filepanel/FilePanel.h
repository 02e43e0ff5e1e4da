// BFilePanel: a window for choosing where to save a file (B_SAVE_PANEL) or
// which files to open (B_OPEN_PANEL).
//
// The panel makes its window at construction, hidden; Show() starts the
// window's thread. The window's first child is a background view that holds
// every other view, by name: "PoseView" (the folder's entries), "VScrollBar"
// and "HScrollBar", "CountVw" (how many entries), "text view" (the file
// name, save mode only), "default button" and "cancel button", plus the
// buttons "ParentButton" and "HomeButton" and the folder's path in
// "PathView". Their frames are in the background view's coordinates, which
// are the window's, and they follow the window's edges when it is resized.
// A caller may reach in by name and add views of its own to the background
// view while it holds the window's lock.
//
// Confirming a save sends a copy of the panel's message (SetMessage) to the
// target with "directory" (the folder, as an entry_ref) and "name" (string)
// added; without a message of its own the panel sends B_SAVE_REQUESTED.
// Names that are empty, "." or "..", or hold '/', are refused with an alert;
// an existing file is replaced only when the user agrees; a folder's name
// opens that folder. Cancelling (the button, Escape or the close box) sends
// B_CANCEL with "old_what" (the message's code) to the target. With
// hide-when-done on, the panel hides after either.
//
// Open mode lists folders and files and sends B_REFS_RECEIVED (or the
// panel's message) with "refs" for the selection.
//
// Thread: the panel may be made, shown and hidden from any thread; its
// window answers the user in its own thread. The setters lock the window.
// The panel owns its window and quits it when the panel is destroyed; it
// keeps copies of the target and of the message it is given, so the caller
// keeps (and frees) its own.
#pragma once

#include <Entry.h>
#include <Messenger.h>
#include <SupportDefs.h>

#include <sys/stat.h>

#include <memory>

class BDirectory;
class BMessage;
class BNode;
class BWindow;

namespace platform {
class FilePanelWindow;
}

enum file_panel_mode {
    B_OPEN_PANEL,
    B_SAVE_PANEL,
};

enum file_panel_button {
    B_CANCEL_BUTTON,
    B_DEFAULT_BUTTON,
};

// Node flavours: which kinds of entries an open panel lets the user choose.
enum {
    B_FILE_NODE_FLAVOR = 0x01,
    B_SYMLINK_NODE_FLAVOR = 0x02,
    B_DIRECTORY_NODE_FLAVOR = 0x04,
};

// Decides which entries the panel lists. Called in the panel window's
// thread for every entry of the folder shown; true keeps the entry.
class BRefFilter {
public:
    virtual ~BRefFilter();
    virtual bool Filter(const entry_ref* ref, BNode* node, struct stat* stat, const char* mimeType)
        = 0;
};

class BFilePanel {
public:
    BFilePanel(file_panel_mode mode = B_OPEN_PANEL, BMessenger* target = nullptr,
        const entry_ref* directory = nullptr, uint32 nodeFlavors = 0,
        bool allowMultipleSelection = true, BMessage* message = nullptr,
        BRefFilter* filter = nullptr, bool modal = false, bool hideWhenDone = true);
    virtual ~BFilePanel();

    BFilePanel(const BFilePanel&) = delete;
    BFilePanel& operator=(const BFilePanel&) = delete;

    void Show();
    void Hide();
    bool IsShowing() const;

    // The panel's window; it stays the panel's.
    BWindow* Window() const;

    void SetTarget(BMessenger target);
    BMessenger Messenger() const;
    // Keeps a copy of message (null: the panel's own default).
    void SetMessage(BMessage* message);

    void SetRefFilter(BRefFilter* filter);
    BRefFilter* RefFilter() const;

    // The name the text view shows, selected in full.
    void SetSaveText(const char* text);
    void SetButtonLabel(file_panel_button button, const char* label);

    // Shows another folder: an entry_ref in either form of Entry.h, a path,
    // or an open folder. A folder that cannot be read shows no entries and
    // says so in the count view.
    void SetPanelDirectory(const entry_ref* directory);
    void SetPanelDirectory(const char* path);
    void SetPanelDirectory(const BDirectory* directory);
    // The folder shown, as its canonical entry_ref.
    void GetPanelDirectory(entry_ref* directory) const;
    // Reads the folder again.
    void Refresh();

    void SetHideWhenDone(bool hideWhenDone);
    bool HidesWhenDone() const;
    file_panel_mode PanelMode() const;

    // Sends a confirmed or cancelled panel's message to the target; a
    // subclass may send elsewhere. Called in the panel window's thread.
    virtual void SendMessage(const BMessenger* target, BMessage* message);
    // Called in the panel window's thread after the panel was hidden.
    virtual void WasHidden();
    virtual void SelectionChanged();

private:
    friend class platform::FilePanelWindow;

    platform::FilePanelWindow* fWindow = nullptr;
    BMessenger fWindowMessenger; // tells whether the window still exists
    bool fStarted = false;
};
