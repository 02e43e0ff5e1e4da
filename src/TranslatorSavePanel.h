// TranslatorSavePanel: the save panel through which the image is written.
//
// It is the platform's save panel, adapted in place once the platform has
// built its window: the file list is made 10 pixels shorter and the views
// below it shift so that a strip opens above the file name, where a
// "Format:" menu offers one bitmap format per installed translator; a
// "Settings..." button beside "Cancel" opens the chosen translator's
// settings in a window of its own. The chosen translator and format travel
// in the reply message as "translator_id" (4 raw bytes, type B_RAW_TYPE) and
// "translator_format" (int32); the platform adds "directory" and "name".
//
// The main window makes one panel in its constructor and never deletes it.
// The constructor runs in that thread and holds the panel window's lock
// while it adapts the window; afterwards the handler part belongs to the
// panel window's looper and MessageReceived runs in that window's thread.
// The views, the menu and its items belong to the panel's window.
#pragma once

#include <FilePanel.h>
#include <Handler.h>
#include <MenuItem.h>
#include <TranslationDefs.h>

class BMenuField;
class BPopUpMenu;
class BWindow;

// One entry of the "Format:" menu: the translator and the output type it
// stands for. The item owns its message, as every menu item does.
class TranslatorMenuItem : public BMenuItem {
public:
    TranslatorMenuItem(const char* name, BMessage* message, translator_id id, uint32 format);

    translator_id id;
    uint32 format;
};

class TranslatorSavePanel : public BFilePanel, public BHandler {
public:
    TranslatorSavePanel(const char* name, BMessenger* target, entry_ref* start_directory,
        uint32 node_flavors, bool allow_multiple_selection, BMessage* message, BRefFilter* filter,
        bool modal, bool hide_when_done);
    ~TranslatorSavePanel() override;

    void MessageReceived(BMessage* message) override;
    // The marked item of the format menu, or null.
    TranslatorMenuItem* GetCurrentMenuItem();

private:
    void BuildMenu();
    void TranslatorSettings();
    void InstallReplyMessage();

    BWindow* configwindow;
    BPopUpMenu* formatpopupmenu;
    BMenuField* formatmenufield;
    uint32 what;
    // Names configwindow by its looper, so that a window the user has
    // closed is recognised without touching it.
    BMessenger configmessenger;
};
