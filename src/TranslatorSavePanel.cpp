/*
 * Adapts the platform's save panel so that the user can pick the output format, and keeps the
 * panel's reply message in step with that pick. The constructor makes room in the panel's window,
 * adds the menu and the button, and installs the first reply. A later choice in the menu comes
 * back to the handler part, which builds a new reply from the marked item; the platform sends that
 * reply when the user saves. The settings window starts from the same mark.
 */
#include "TranslatorSavePanel.h"

#include <Alert.h>
#include <Button.h>
#include <Font.h>
#include <MenuField.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <StatusText.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>
#include <View.h>
#include <Window.h>

#include <cstdio>
#include <cstring>

TranslatorMenuItem::TranslatorMenuItem(
    const char* name, BMessage* message, translator_id id, uint32 format)
    : BMenuItem(name, message, 0, 0)
    , id(id)
    , format(format)
{
}

// message must not be null: its code is read again near the end. The window's lock is held from
// the first test to the last line, so a return in between has to unlock first.
TranslatorSavePanel::TranslatorSavePanel(const char* name, BMessenger* target,
    entry_ref* start_directory, uint32 node_flavors, bool allow_multiple_selection,
    BMessage* message, BRefFilter* filter, bool modal, bool hide_when_done)
    : BFilePanel(B_SAVE_PANEL, target, start_directory, node_flavors, allow_multiple_selection,
        message, filter, modal, hide_when_done)
    , BHandler(name)
    , configwindow(nullptr)
    , formatpopupmenu(nullptr)
    , formatmenufield(nullptr)
    , what(0)
{
    BWindow* window = Window();
    if (window == nullptr || !window->Lock())
        return;

    window->SetTitle("Save Image");

    // Make room between the list and the name for a row of our own.
    BView* background = window->ChildAt(0);
    // The views are found by the names the platform gives them. A name that is not there yields
    // null, and its shift is skipped.
    BView* poseView = background != nullptr ? background->FindView("PoseView") : nullptr;
    BView* cancel = background != nullptr ? background->FindView("cancel button") : nullptr;
    BView* save = background != nullptr ? background->FindView("default button") : nullptr;
    BView* hscroll = background != nullptr ? background->FindView("HScrollBar") : nullptr;
    BView* vscroll = background != nullptr ? background->FindView("VScrollBar") : nullptr;
    BView* count = background != nullptr ? background->FindView("CountVw") : nullptr;
    BView* textview = background != nullptr ? background->FindView("text view") : nullptr;
    if (poseView != nullptr)
        poseView->ResizeBy(0, -10);
    if (cancel != nullptr)
        cancel->MoveBy(0, -10);
    if (save != nullptr)
        save->MoveBy(0, -10);
    if (hscroll != nullptr)
        hscroll->MoveBy(0, -10);
    if (vscroll != nullptr)
        vscroll->ResizeBy(0, -10);
    if (count != nullptr)
        count->MoveBy(0, -10);
    // The scroll bar goes up 10 and the name goes down 10, so the gap between them grows by 20
    // pixels.
    if (textview != nullptr)
        textview->MoveBy(0, 10);

    // Comes before the SetTarget calls here and in BuildMenu: a handler without a looper is no
    // valid target, and the button and the items would reach nothing.
    window->AddHandler(this);

    if (cancel == nullptr || textview == nullptr || hscroll == nullptr) {
        printf("Couldn't find necessary controls.\n");
        fflush(stdout);
        window->Unlock();
        return;
    }

    // "Settings..." left of "Cancel", at least 75 wide.
    const BRect cancelFrame = cancel->Frame();
    BRect settingsFrame = cancelFrame;
    settingsFrame.right = cancelFrame.left - 10;
    const float width = be_plain_font->StringWidth("Settings...") + 20;
    settingsFrame.left = settingsFrame.right - (width > 75 ? width : 75);
    BButton* settings = new BButton(settingsFrame, "Settings", "Settings...", new BMessage('sfps'),
        B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW | B_NAVIGABLE);
    background->AddChild(settings);
    settings->SetTarget(this);

    BuildMenu();

    BRect fieldFrame = textview->Frame();
    fieldFrame.top = hscroll->Frame().bottom + 5;
    fieldFrame.bottom = fieldFrame.top + 10;
    formatmenufield = new BMenuField(fieldFrame, "FormatMenuField", "Format:", formatpopupmenu,
        B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, B_WILL_DRAW | B_NAVIGABLE);
    background->AddChild(formatmenufield);
    formatmenufield->SetDivider(be_plain_font->StringWidth("Format:") + 7);

    // Kept because each new reply starts from this code. BuildMenu has marked its first item by
    // now, so the first reply can name it.
    what = message->what;
    InstallReplyMessage();

    // The room from the left edge of "Settings..." to the window's right edge, a gap of 10, and
    // the right end of the name: with 220, 500 and 200 that is 280 + 10 + 200 = 490.
    const float min_window_width
        = (window->Bounds().right - settings->Frame().left + 10) + textview->Frame().right;
    window->SetSizeLimits(min_window_width, 10000, 250, 10000);
    if (window->Bounds().IntegerWidth() + 1 < min_window_width)
        window->ResizeTo(min_window_width, 300);

    window->Unlock();
}

// This body runs ahead of ~BFilePanel, so the base has not yet torn down its window. Looper() is
// null when the constructor returned before AddHandler.
TranslatorSavePanel::~TranslatorSavePanel()
{
    // Leave the window's looper under its lock before the handler goes.
    if (BLooper* looper = Looper()) {
        if (looper->Lock()) {
            looper->RemoveHandler(this);
            looper->Unlock();
        }
    }
}

// Gives a translator at most one item, for its first bitmap output that is not the platform's own
// bitmap type: outputs of that type and then PNG yield one PNG item. Without such an output it
// gets none.
void TranslatorSavePanel::BuildMenu()
{
    formatpopupmenu = new BPopUpMenu("FormatPopUpMenu", true, true, B_ITEMS_IN_COLUMN);

    BTranslatorRoster* roster = BTranslatorRoster::Default();
    translator_id* translators = nullptr;
    int32 count = 0;
    roster->GetAllTranslators(&translators, &count);
    for (int32 i = 0; i < count; i++) {
        const translation_format* formats = nullptr;
        int32 formatCount = 0;
        roster->GetOutputFormats(translators[i], &formats, &formatCount);
        for (int32 j = 0; j < formatCount; j++) {
            if (formats[j].group == B_TRANSLATOR_BITMAP && formats[j].type != B_TRANSLATOR_BITMAP) {
                TranslatorMenuItem* item = new TranslatorMenuItem(
                    formats[j].name, new BMessage('sfpf'), translators[i], formats[j].type);
                item->SetTarget(this);
                formatpopupmenu->AddItem(item);
                break;
            }
        }
    }
    // The roster hands over the id array, but the format lists stay the translators' own and are
    // not deleted.
    delete[] translators;

    if (BMenuItem* first = formatpopupmenu->ItemAt(0))
        first->SetMarked(true);
}

void TranslatorSavePanel::InstallReplyMessage()
{
    BMessage reply(what);
    // With no marked item the reply carries only its code, and SaveImage returns without writing
    // since it finds no translator_id.
    if (TranslatorMenuItem* item = GetCurrentMenuItem()) {
        reply.AddData("translator_id", B_RAW_TYPE, &item->id, sizeof(item->id), true, 1);
        reply.AddInt32("translator_format", int32(item->format));
    }
    // The platform's panel keeps a copy of its own.
    SetMessage(&reply);
}

TranslatorMenuItem* TranslatorSavePanel::GetCurrentMenuItem()
{
    if (formatpopupmenu == nullptr)
        return nullptr;
    // The cast holds because BuildMenu adds nothing but TranslatorMenuItem objects.
    return static_cast<TranslatorMenuItem*>(formatpopupmenu->FindMarked());
}

void TranslatorSavePanel::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case 'sfpf':
        InstallReplyMessage();
        break;
    case 'sfps':
        TranslatorSettings();
        break;
    default:
        BHandler::MessageReceived(message);
        break;
    }
}

void TranslatorSavePanel::TranslatorSettings()
{
    TranslatorMenuItem* item = GetCurrentMenuItem();
    if (item == nullptr)
        return;

    BTranslatorRoster* roster = BTranslatorRoster::Default();
    BRect extent(0, 0, 239, 239);
    BView* view = nullptr;
    const status_t status = roster->MakeConfigurationView(item->id, nullptr, &view, &extent);
    if (status != B_OK || view == nullptr) {
        delete view;
        BAlert* alert = new BAlert(
            nullptr, strerror(status), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
        // Go() without an invoker blocks this thread until the alert is closed, and the alert then
        // deletes itself.
        if (alert != nullptr)
            alert->Go();
        return;
    }

    // A window the user closed is gone: its messenger no longer locks.
    if (configwindow != nullptr && configmessenger.LockTarget())
        configwindow->Quit();

    configwindow = new BWindow(extent, "Translator Settings", B_TITLED_WINDOW_LOOK,
        B_NORMAL_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE);
    if (configwindow == nullptr) {
        delete view;
        configmessenger = BMessenger();
        return;
    }
    // Taken while the new window surely exists; the next call locks through it before touching
    // configwindow.
    configmessenger = BMessenger(nullptr, configwindow);
    configwindow->AddChild(view);
    view->MoveTo(0, 0);
    view->ResizeTo(extent.right - extent.left, extent.bottom - extent.top);
    configwindow->MoveTo(100, 100);
    configwindow->Show();
}
