/*
 * Runs the window behind a BFilePanel: it lists a folder, lets the user move about and answers the
 * target with a message. Buttons, the list's callbacks and Enter in the name lead to _Confirm,
 * _SendOpen or _Cancel, and each answer is handed to the panel's SendMessage before the window
 * hides. Every change of folder passes through SetDirectory and Refresh, which reads the disk only
 * while the window is visible; Show therefore posts itself a message that does the listing in the
 * window's thread. Questions to the user are asked without waiting, and their answer comes back as
 * another message. The views must exist before a directory is set.
 */
#include "filepanel/FilePanelWindow.h"

#include "filepanel/FilePanelPoseView.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Button.h>
#include <Directory.h>
#include <Entry.h>
#include <FilePanelTestingSeams.h>
#include <InterfaceDefs.h>
#include <Invoker.h>
#include <Node.h>
#include <ScrollBar.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

namespace {

// Commands the window sends to itself: from its buttons and name field, from the alert's invoker,
// and from Show.
enum : uint32 {
    kMsgConfirm = 'fpok',
    kMsgCancel = 'fpcn',
    kMsgParent = 'fpup',
    kMsgHome = 'fphm',
    kMsgReplace = 'fprp',
    kMsgShown = 'fpsh',
};

constexpr float kMargin = 10;
constexpr float kListTop = 40;
constexpr float kCountWidth = 120;

// Falls back to the root when HOME is unset, not absolute or not a folder, so a panel has a folder
// to start in.
std::string HomePath()
{
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        BEntry entry(home, true);
        if (entry.IsDirectory())
            return entry.PathString();
    }
    return "/";
}

std::string Join(const std::string& folder, const std::string& name)
{
    // The root already ends in a slash: "/" and "etc" give "/etc", not "//etc".
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ParentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // "/home/a" gives "/home"; for "/home" the only slash is the first character, which stands for
    // the root, and the root is its own parent.
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Guards the one-shot settings below, which one thread may set while another makes a panel.
std::mutex sOmitLock;
std::string sOmitView;
float sNextWidth = 0, sNextHeight = 0;

BRect TakeFrame()
{
    std::lock_guard<std::mutex> lock(sOmitLock);
    // Rectangles include their right and bottom edges, so this one is 560 wide and 390 high, and a
    // requested size has 1 taken off.
    BRect frame(120, 100, 679, 489);
    if (sNextWidth > 0 && sNextHeight > 0)
        frame = BRect(120, 100, 120 + sNextWidth - 1, 100 + sNextHeight - 1);
    // Cleared even when only one of the two was positive, so a setting never reaches a second
    // panel.
    sNextWidth = sNextHeight = 0;
    return frame;
}

std::string TakeOmittedView()
{
    std::lock_guard<std::mutex> lock(sOmitLock);
    std::string name;
    // Takes the name and clears the setting in one step, so that the next panel has all its views
    // again.
    name.swap(sOmitView);
    return name;
}

} // namespace

void SetNextFilePanelSize(float width, float height)
{
    std::lock_guard<std::mutex> lock(sOmitLock);
    sNextWidth = width;
    sNextHeight = height;
}

void OmitViewFromNextFilePanel(const char* name)
{
    std::lock_guard<std::mutex> lock(sOmitLock);
    sOmitView = name != nullptr ? name : "";
}

FilePanelWindow::FilePanelWindow(BFilePanel* panel, file_panel_mode mode, const BMessenger& target,
    const entry_ref* directory, uint32 nodeFlavors, bool allowMultipleSelection,
    const BMessage* message, BRefFilter* filter, bool hideWhenDone)
    : BWindow(TakeFrame(), mode == B_SAVE_PANEL ? "Save" : "Open", B_TITLED_WINDOW, B_NOT_ZOOMABLE)
    , fPanel(panel)
    , fMode(mode)
    , fTarget(target)
    , fFilter(filter)
    , fNodeFlavors(nodeFlavors)
    , fAllowMultipleSelection(allowMultipleSelection)
    , fHideWhenDone(hideWhenDone)
{
    // Relies on fMode being set already, since the default message depends on it.
    SetMessage(message);
    SetSizeLimits(300, 10000, 200, 10000);
    // Has to come before SetDirectory, which writes the path into a view made here.
    _BuildViews();
    std::string start = HomePath();
    if (directory != nullptr) {
        // Follows a link to a folder. A directory that is missing or is really a file leaves the
        // home folder as the start.
        BEntry entry(directory, true);
        if (entry.IsDirectory())
            start = entry.PathString();
    }
    // Listed when first shown (the window is hidden until then).
    SetDirectory(start);
}

FilePanelWindow::~FilePanelWindow() = default;

void FilePanelWindow::_BuildViews()
{
    const BRect bounds = Bounds();
    const float right = bounds.right, bottom = bounds.bottom;

    fBackground = new BView(bounds, "BackgroundView", B_FOLLOW_ALL, 0);
    fBackground->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    fBackground->SetLowColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    AddChild(fBackground);

    // The row above the list: up to the parent folder, home, the path.
    BButton* parent = new BButton(
        BRect(kMargin, 8, kMargin + 59, 20), "ParentButton", "Parent", new BMessage(kMsgParent));
    BButton* home = new BButton(
        BRect(kMargin + 66, 8, kMargin + 125, 20), "HomeButton", "Home", new BMessage(kMsgHome));
    fBackground->AddChild(parent);
    fBackground->AddChild(home);
    const BRect buttonFrame = parent->Frame();
    fPath = new BStringView(
        BRect(kMargin + 136, buttonFrame.top, right - kMargin, buttonFrame.bottom), "PathView", "",
        B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
    fBackground->AddChild(fPath);

    // The bottom line: the name at the left, the buttons at the right.
    fDefault = new BButton(BRect(right - kMargin - 79, 0, right - kMargin, 10), "default button",
        fMode == B_SAVE_PANEL ? "Save" : "Open", new BMessage(kMsgConfirm),
        B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
    fCancel = new BButton(BRect(right - kMargin - 169, 0, right - kMargin - 90, 10),
        "cancel button", "Cancel", new BMessage(kMsgCancel), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
    // The height is read back from the button instead of taken from the rectangle it was made
    // with, and both buttons are then set against the bottom margin.
    const float buttonHeight = fDefault->Frame().Height();
    fDefault->MoveTo(fDefault->Frame().left, bottom - kMargin - buttonHeight);
    fCancel->MoveTo(fCancel->Frame().left, bottom - kMargin - buttonHeight);

    // The list is laid out upwards from this line: the top of the buttons in an open panel, the
    // top of the name field in a save panel.
    float nameTop = bottom - kMargin - buttonHeight;
    if (fMode == B_SAVE_PANEL) {
        // Enter in the name confirms, as pressing "Save" does: a field keeps
        // Enter for itself, so it carries the confirmation as its message.
        fName = new BTextControl(BRect(kMargin, 0, kMargin + 240, 10), "text view", "Name:", "",
            new BMessage(kMsgConfirm), B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
        fName->SetDivider(be_plain_font->StringWidth("Name:") + 7);
        float width = 0, height = 0;
        fName->GetPreferredSize(&width, &height);
        fName->ResizeTo(fName->Frame().Width(), height - 1);
        // The name's bottom lies 10 above the buttons' so that the row it
        // shares with them reads as one line even when a caller shifts
        // the two apart to make room for controls of its own.
        nameTop = bottom - 2 * kMargin - (height - 1);
        fName->MoveTo(kMargin, nameTop);
    }

    // The list with its scroll bars and the count below its left end.
    const float barBottom = nameTop - 13;
    const float barTop = barBottom - (B_H_SCROLL_BAR_HEIGHT - 1);
    const float listRight = right - kMargin - B_V_SCROLL_BAR_WIDTH;
    fPoseView
        = new FilePanelPoseView(BRect(kMargin, kListTop, listRight, barTop - 1), B_FOLLOW_ALL);
    fVertical = new BScrollBar(BRect(listRight + 1, kListTop, right - kMargin, barTop - 1),
        "VScrollBar", fPoseView, 0, 0, B_VERTICAL);
    fVertical->SetResizingMode(B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM);
    fHorizontal = new BScrollBar(BRect(kMargin + kCountWidth, barTop, listRight, barBottom),
        "HScrollBar", fPoseView, 0, 0, B_HORIZONTAL);
    fHorizontal->SetResizingMode(B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM);
    fCount = new BStringView(BRect(kMargin + 2, barTop, kMargin + kCountWidth - 4, barBottom),
        "CountVw", "", B_FOLLOW_LEFT | B_FOLLOW_BOTTOM);
    fPoseView->SetScrollBars(fHorizontal, fVertical);
    // The callbacks hold this window's pointer; the list is a child of the window and goes away
    // with it.
    fPoseView->onSelect = [this](int32 index) { _Selected(index); };
    fPoseView->onOpen = [this](int32 index) { _Opened(index); };

    fBackground->AddChild(fPoseView);
    fBackground->AddChild(fVertical);
    fBackground->AddChild(fHorizontal);
    fBackground->AddChild(fCount);
    if (fName != nullptr)
        fBackground->AddChild(fName);
    fBackground->AddChild(fCancel);
    fBackground->AddChild(fDefault);
    // Enter that the list does not use itself, as on a file, reaches this button through the
    // window.
    SetDefaultButton(fDefault);

    // Done after the whole layout, so the remaining views sit exactly where they would in a
    // complete panel.
    const std::string omit = TakeOmittedView();
    if (omit == "text view" || omit == "cancel button" || omit == "HScrollBar") {
        BView* view = fBackground->FindView(omit.c_str());
        view->RemoveSelf();
        // The members are cleared before the view is deleted; the other methods test them for null
        // and take that as "not there".
        if (view == fName)
            fName = nullptr;
        if (view == fCancel)
            fCancel = nullptr;
        if (view == fHorizontal) {
            fHorizontal = nullptr;
            // The list holds its own pointer to the bar and would go on setting ranges on a
            // deleted view.
            fPoseView->SetScrollBars(nullptr, fVertical);
        }
        // A removed view no longer belongs to the window, so it has to be deleted here.
        delete view;
    }
}

void FilePanelWindow::SetMessage(const BMessage* message)
{
    // Works on a copy, so the caller keeps its message. Null brings back the default for the mode,
    // which means fMessage is never null once the constructor has run.
    if (message != nullptr)
        fMessage = std::make_unique<BMessage>(*message);
    else
        fMessage = std::make_unique<BMessage>(
            fMode == B_SAVE_PANEL ? uint32(B_SAVE_REQUESTED) : uint32(B_REFS_RECEIVED));
}

void FilePanelWindow::SetRefFilter(BRefFilter* filter)
{
    // Only the pointer is kept, so the filter must stay alive while the panel may list. A visible
    // list is read again at once under the new filter.
    fFilter = filter;
    Refresh();
}

void FilePanelWindow::SetDirectory(const std::string& path)
{
    BEntry entry(path.c_str(), true);
    // A path that cannot be resolved is kept as given; the listing then reports that it cannot be
    // read.
    fDirectory = entry.InitCheck() == B_OK ? entry.PathString() : path;
    Refresh();
}

namespace {

// Whether the entry name of the open folder is a folder, following a link.
// The entry's type from the folder itself answers without a look at the
// entry, where the file system gives it.
bool IsFolder(int folder, const dirent& entry)
{
    if (entry.d_type == DT_DIR)
        return true;
    // Only a link, or a type the file system does not tell, is worth a further look.
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat info;
    // The flag 0 makes the call follow links. A link with a missing target fails here and is
    // listed as a file.
    return fstatat(folder, entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

void FilePanelWindow::Refresh()
{
    // Set before the check for a hidden window, so the path view is right even when nothing is
    // listed.
    fPath->SetText(fDirectory.c_str());
    // Read when the panel shows (each showing reads it again): a hidden
    // panel's folder may be large, and nobody looks at it.
    if (IsHidden())
        return;
    std::vector<PoseEntry> entries;
    bool readable = false;
    if (DIR* folder = opendir(fDirectory.c_str())) {
        readable = true;
        const int fd = dirfd(folder);
        while (true) {
            // A null from readdir means either the end or a failure, and only errno tells them
            // apart. It is cleared for each call because the work on the previous entry may have
            // left a value in it.
            errno = 0;
            const dirent* entry = readdir(folder);
            if (entry == nullptr) {
                readable = errno == 0;
                break;
            }
            if (entry->d_name[0] == '.')
                continue; // hidden, and the folder itself and its parent
            PoseEntry pose;
            pose.name = entry->d_name;
            pose.isDirectory = IsFolder(fd, *entry);
            // The filter is asked about folders as well as files, and after names starting with a
            // dot are dropped.
            if (fFilter != nullptr) {
                const entry_ref ref(fDirectory, pose.name);
                BNode node(&ref);
                struct stat info = {};
                node.GetStat(&info);
                if (!fFilter->Filter(&ref, &node, &info, ""))
                    continue;
            }
            entries.push_back(std::move(pose));
        }
        closedir(folder);
    }
    // A folder that fails halfway shows no rows at all, as part of a list could pass for the
    // whole.
    if (!readable)
        entries.clear();
    // Counted before the entries are moved away into the list.
    const int32 count = int32(entries.size());
    fPoseView->SetEntries(std::move(entries));

    std::string text;
    if (!readable)
        text = "Cannot read folder";
    else if (count == 1)
        text = "1 item";
    else
        text = std::to_string(count) + " items";
    fCount->SetText(text.c_str());
    fPath->SetText(fDirectory.c_str());
}

void FilePanelWindow::SetSaveText(const char* text)
{
    // Remembered even without a name field, as _Confirm then takes the name from here.
    fSaveText = text != nullptr ? text : "";
    if (fName == nullptr)
        return;
    fName->SetText(fSaveText.c_str());
    // Selected whole, so that typing replaces the suggestion.
    fName->TextView()->SelectAll();
}

void FilePanelWindow::SetButtonLabel(file_panel_button button, const char* label)
{
    // Any button other than cancel means the default one.
    BButton* target = button == B_CANCEL_BUTTON ? fCancel : fDefault;
    if (target != nullptr)
        target->SetLabel(label != nullptr ? label : "");
}

void FilePanelWindow::Show()
{
    // The first Show takes the lock that the thread then takes over;
    // BFilePanel holds it for the later ones.
    if (!IsLocked())
        Lock();
    if (IsHidden()) {
        // The panel is a dialog of the window it answers, and comes up
        // centred over it, as desktops place dialogs (but not above the
        // screen's top left); with no such window it stays where it is.
        BRect owner;
        if (AttachToWindowOf(fTarget, &owner)) {
            const BRect frame = Frame();
            // Half the difference in width is added to the owner's left edge: an owner at 200 with
            // a width of 799 and a panel width of 559 give 200 + 120 = 320. An owner smaller than
            // the panel may give a negative place, which becomes 0.
            MoveTo(std::max(0.0f, owner.left + std::floor((owner.Width() - frame.Width()) / 2)),
                std::max(0.0f, owner.top + std::floor((owner.Height() - frame.Height()) / 2)));
        }
    }
    BWindow::Show();
    // Posted after the window is shown, because Refresh skips a hidden one. The folder is read
    // when the window's thread gets to the message, so the caller of Show does not wait for it.
    PostMessage(kMsgShown);
}

void FilePanelWindow::Hide()
{
    BWindow::Hide();
    // The panel hears of it once the window is hidden, whether it was cancelled, confirmed or
    // hidden by the program.
    if (fPanel != nullptr && IsLocked())
        fPanel->WasHidden();
}

bool FilePanelWindow::QuitRequested()
{
    // The application is quitting; the close box instead cancels (below).
    return true;
}

void FilePanelWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
    // Caught before the base class would ask QuitRequested, which agrees and would end the window.
    if (message->what == B_QUIT_REQUESTED && handler == this) {
        _Cancel(); // the close box: the panel keeps its window
        return;
    }
    // Looked at before the focused view gets the key, so Escape cancels from the name field and
    // the list alike.
    if (message->what == B_KEY_DOWN) {
        const char* bytes = nullptr;
        if (message->FindString("bytes", &bytes) == B_OK && bytes != nullptr
            && bytes[0] == B_ESCAPE) {
            _Cancel();
            return;
        }
    }
    BWindow::DispatchMessage(message, handler);
}

void FilePanelWindow::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kMsgConfirm:
        _Confirm();
        break;
    case kMsgCancel:
        _Cancel();
        break;
    case kMsgParent:
        SetDirectory(ParentOf(fDirectory));
        break;
    case kMsgHome:
        SetDirectory(HomePath());
        break;
    case kMsgShown:
        // Each showing lists the folder afresh, as it may have changed.
        Refresh();
        // The keyboard goes where the user is likely to need it: to the name, selected for
        // overtyping, or else to the list.
        if (fName != nullptr) {
            fName->MakeFocus(true);
            fName->TextView()->SelectAll();
        } else {
            fPoseView->MakeFocus(true);
        }
        break;
    case kMsgReplace: {
        int32 which = 0;
        const char* directory = nullptr;
        const char* name = nullptr;
        // Buttons count from 0, so 1 is "Replace" and "Cancel" does nothing. Folder and name come
        // from the message, as the user may have moved to another folder while the alert was up.
        if (message->FindInt32("which", &which) == B_OK && which == 1
            && message->FindString("directory", &directory) == B_OK
            && message->FindString("name", &name) == B_OK)
            _Send(directory, name);
        break;
    }
    default:
        BWindow::MessageReceived(message);
        break;
    }
}

void FilePanelWindow::_Selected(int32 index)
{
    // Picking a file offers its name for saving; picking a folder or clearing the selection leaves
    // a typed name alone.
    if (index >= 0 && fMode == B_SAVE_PANEL && !fPoseView->Entries()[index].isDirectory)
        SetSaveText(fPoseView->Entries()[index].name.c_str());
    if (fPanel != nullptr)
        fPanel->SelectionChanged();
}

void FilePanelWindow::_Opened(int32 index)
{
    // This refers into the list's own rows, which SetDirectory replaces, so it must not be used
    // after that call.
    const PoseEntry& entry = fPoseView->Entries()[index];
    if (entry.isDirectory) {
        SetDirectory(Join(fDirectory, entry.name));
        return;
    }
    // Saving goes by the name that the field holds, with the same checks as the "Save" button.
    if (fMode == B_SAVE_PANEL)
        _Confirm();
    else
        _SendOpen();
}

void FilePanelWindow::_Refuse(const char* text)
{
    BAlert* alert
        = new BAlert(nullptr, text, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
    if (alert != nullptr)
        alert->Go(nullptr);
}

void FilePanelWindow::_Confirm()
{
    if (fMode != B_SAVE_PANEL) {
        _SendOpen();
        return;
    }
    // The checks below run from the cheap ones on the text to those that look at the disk, and the
    // first that applies ends the attempt.
    const std::string name = fName != nullptr ? std::string(fName->Text()) : fSaveText;
    if (name.empty()) {
        _Refuse("Please type a name for the file.");
        return;
    }
    if (name == "." || name == "..") {
        _Refuse("The names \".\" and \"..\" stand for folders. Please choose another name.");
        return;
    }
    if (name.find('/') != std::string::npos) {
        _Refuse("A file name cannot contain \"/\". Please choose another name.");
        return;
    }
    const std::string path = Join(fDirectory, name);
    BEntry entry(path.c_str(), true);
    // Typing the name of a folder, or of a link to one, goes into it and empties the name, ready
    // for the file's own.
    if (entry.IsDirectory()) {
        SetDirectory(entry.PathString());
        SetSaveText("");
        return;
    }
    // Looked up without following links, so a link with a missing target still counts as an
    // existing name and is asked about.
    BEntry plain(path.c_str());
    if (plain.Exists()) {
        const std::string text
            = "A file named \"" + name + "\" already exists. Do you want to replace it?";
        BAlert* alert = new BAlert(
            nullptr, text.c_str(), "Cancel", "Replace", nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
        if (alert == nullptr)
            return;
        // Carries folder and name as they are now, so the answer concerns the file that the
        // question named.
        BMessage* reply = new BMessage(kMsgReplace);
        reply->AddString("directory", fDirectory.c_str());
        reply->AddString("name", name.c_str());
        // Answered later, in this window's thread: the panel never waits
        // for its own alert.
        alert->Go(new BInvoker(reply, this));
        return;
    }
    _Send(fDirectory, name);
}

void FilePanelWindow::_Send(const std::string& directory, const std::string& name)
{
    // Each answer is built on a fresh copy, so fields added for one do not pile up in the next.
    BMessage message(*fMessage);
    entry_ref folder;
    BEntry entry(directory.c_str());
    if (entry.GetRef(&folder) != B_OK)
        folder = entry_ref(directory, ".");
    // Saving "/home/a/x.txt" sends a ref to "/home/a" and the name "x.txt"; the file itself is not
    // created here.
    message.AddRef("directory", &folder);
    message.AddString("name", name.c_str());
    if (fPanel != nullptr)
        fPanel->SendMessage(&fTarget, &message);
    _Done();
}

void FilePanelWindow::_SendOpen()
{
    const int32 index = fPoseView->Selection();
    // With nothing selected the button does nothing and the panel stays open.
    if (index < 0)
        return;
    const PoseEntry& pose = fPoseView->Entries()[index];
    // A folder is an answer only when the caller asked for folders; otherwise the button goes into
    // it, as a double click does.
    if (pose.isDirectory && (fNodeFlavors & B_DIRECTORY_NODE_FLAVOR) == 0) {
        SetDirectory(Join(fDirectory, pose.name));
        return;
    }
    BMessage message(*fMessage);
    entry_ref ref(fDirectory, pose.name);
    message.AddRef("refs", &ref);
    if (fPanel != nullptr)
        fPanel->SendMessage(&fTarget, &message);
    _Done();
}

void FilePanelWindow::_Cancel()
{
    BMessage message(B_CANCEL);
    // Tells the target which request was cancelled: a save panel with the default message puts
    // B_SAVE_REQUESTED here.
    message.AddInt32("old_what", int32(fMessage->what));
    if (fPanel != nullptr)
        fPanel->SendMessage(&fTarget, &message);
    // Cancelling always closes the panel; hide-when-done is about
    // confirming.
    if (!IsHidden())
        Hide();
}

void FilePanelWindow::_Done()
{
    // Without hide-when-done the panel stays up after answering, ready for another choice.
    if (fHideWhenDone && !IsHidden())
        Hide();
}

} // namespace platform
