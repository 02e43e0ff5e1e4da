// Dragging out to a drop target that speaks XDND with Direct Save. The
// target here is a window of the test's own, on a connection of its own,
// that does what a file manager does.
#include "X11Fixture.h"

#include <AppDefs.h>
#include <AtomicFileWriter.h>
#include <Entry.h>
#include <InterfaceDefs.h>

#include <X11/Xatom.h>
// shape.h needs the types of Xlib.h above it.
#include <X11/extensions/shape.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

using platform::DragRequest;
using platform::NativeWindowSettings;
using platform::x11::X11NativeWindow;

namespace test {
namespace {

// Writes the file a B_COPY_TARGET names, as the program's canvas does:
// never over anything that has the name.
class WritingLooper : public RecordingLooper {
public:
    void DispatchMessage(BMessage* message, BHandler* handler) override
    {
        if (message->what == B_COPY_TARGET) {
            entry_ref directory;
            std::string name;
            if (message->FindRef("directory", &directory) == B_OK
                && message->FindString("name", &name) == B_OK) {
                platform::AtomicFileWriter writer(
                    &directory, name.c_str(), platform::AtomicFileWriter::Existing::kKeep);
                if (writer.InitCheck() == B_OK && writer.File()->Write("image bytes", 11) == 11)
                    writer.Commit();
            }
        }
        RecordingLooper::DispatchMessage(message, handler);
    }
};

// A drop target: an XDND-aware window on a connection of its own. With
// aware false it is a bystander: a client with a window of its own that is
// not a drop target and not on screen.
class FakeDropTarget {
public:
    // kFilesOrDirectSaveRight: Direct Save or files from directSaveFromX
    // on the screen rightwards, files to the left, as a file manager's
    // folder view and side pane.
    enum class Accepts { kAnything, kFiles, kNothing, kFilesOrDirectSaveRight };

    explicit FakeDropTarget(const std::string& displayName, bool aware = true)
    {
        fDisplay = XOpenDisplay(displayName.c_str());
        const char* names[] = { "XdndAware", "XdndEnter", "XdndPosition", "XdndStatus", "XdndLeave",
            "XdndDrop", "XdndFinished", "XdndSelection", "XdndActionCopy", "XdndDirectSave0",
            "_TEST_ANSWER", "text/uri-list", "text/plain" };
        XInternAtoms(fDisplay, const_cast<char**>(names), 13, False, &this->aware);
        XSetWindowAttributes attributes {};
        attributes.event_mask = PropertyChangeMask;
        window = XCreateWindow(fDisplay, DefaultRootWindow(fDisplay), 300, 300, 200, 200, 0,
            CopyFromParent, InputOutput, CopyFromParent, CWEventMask, &attributes);
        if (aware) {
            long version = 5;
            XChangeProperty(fDisplay, window, this->aware, XA_ATOM, 32, PropModeReplace,
                reinterpret_cast<unsigned char*>(&version), 1);
            XMapWindow(fDisplay, window);
        }
        XSync(fDisplay, False);
    }
    ~FakeDropTarget() { XCloseDisplay(fDisplay); }

    // The next client message of the given type (others are kept in seen).
    bool WaitFor(Atom type, XClientMessageEvent* found, int timeoutMs = 5000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            XEvent event;
            if (!NextEvent(&event, 50))
                continue;
            if (event.type != ClientMessage)
                continue;
            Note(event.xclient);
            if (event.xclient.message_type == type) {
                *found = event.xclient;
                return true;
            }
        }
        return false;
    }

    // Answers positions until the source has been quiet for a while.
    void AnswerPositionsUntilQuiet()
    {
        XEvent event;
        while (NextEvent(&event, 300)) {
            if (event.type == ClientMessage)
                Note(event.xclient);
        }
    }

    // Names the file (by writing its URI over the source's property), asks
    // for it and returns the source's one-letter answer ("" for a refusal).
    std::string DirectSave(::Window source, const std::string& uri, Time time)
    {
        NameFile(source, uri);
        return Convert(directSave, time);
    }

    void NameFile(::Window source, const std::string& uri)
    {
        XChangeProperty(fDisplay, source, directSave, textPlain, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(uri.data()), int(uri.size()));
        XFlush(fDisplay);
    }

    // Sends the drag's selection owner a request of its own making, in the
    // name of another client's window, as no selection owner should trust.
    void ForgeRequest(::Window owner, ::Window requestor, Atom type, Time time)
    {
        XEvent event {};
        event.xselectionrequest.type = SelectionRequest;
        event.xselectionrequest.owner = owner;
        event.xselectionrequest.requestor = requestor;
        event.xselectionrequest.selection = selection;
        event.xselectionrequest.target = type;
        event.xselectionrequest.property = answerProperty;
        event.xselectionrequest.time = time;
        XSendEvent(fDisplay, owner, False, NoEventMask, &event);
        XFlush(fDisplay);
    }

    // Asks the drag's selection for that type: the data, "" for a refusal.
    std::string Convert(Atom type, Time time)
    {
        XConvertSelection(fDisplay, selection, type, answerProperty, window, time);
        XFlush(fDisplay);
        XEvent event;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!NextEvent(&event, 50) || event.type != SelectionNotify)
                continue;
            if (event.xselection.property == None)
                return "";
            return TakeAnswer();
        }
        return "(no answer)";
    }

    // Asks for the Direct Save file count times at once; the number of
    // answers that came.
    int DirectSaveMany(Time time, int count)
    {
        for (int i = 0; i < count; i++)
            XConvertSelection(fDisplay, selection, directSave, answerProperty, window, time);
        XFlush(fDisplay);
        int answers = 0;
        XEvent event;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (answers < count && std::chrono::steady_clock::now() < deadline) {
            if (NextEvent(&event, 50) && event.type == SelectionNotify)
                answers++;
        }
        return answers;
    }

    // What the source's XdndDirectSave0 holds now, as a target reads it back:
    // the text and a terminating zero (which PCManFM relies on), else the
    // bytes marked as unterminated.
    std::string SavedUri(::Window source)
    {
        std::string uri = ReadProperty(source, directSave, False);
        if (uri.empty() || uri.back() != '\0')
            return "(not terminated) " + uri;
        uri.pop_back();
        return uri;
    }

    void Send(::Window source, Atom type, long l1, long l2)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = source;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(window);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        XSendEvent(fDisplay, source, False, NoEventMask, &event);
        XFlush(fDisplay);
    }

    // Atoms, in the order of the names above.
    Atom aware, enter, position, status, leave, drop, finished, selection, actionCopy, directSave,
        answerProperty, uriList, textPlain;
    ::Window window;
    Accepts accepts = Accepts::kAnything;
    int directSaveFromX = 390;
    // Refuses the first position after each Enter, as toolkits do that
    // read the offered types before they answer.
    bool refusesFirstPosition = false;
    std::vector<Atom> seen;
    std::vector<std::vector<Atom>> enters; // the types of each XdndEnter
    ::Display* X() const { return fDisplay; }

private:
    bool NextEvent(XEvent* event, int timeoutMs)
    {
        if (!XPending(fDisplay)) {
            pollfd p = { ConnectionNumber(fDisplay), POLLIN, 0 };
            if (poll(&p, 1, timeoutMs) <= 0)
                return false;
            if (!XPending(fDisplay))
                return false;
        }
        XNextEvent(fDisplay, event);
        return true;
    }

    std::string TakeAnswer() { return ReadProperty(window, answerProperty, True); }

    // The bytes of a window's property, deleted after reading when asked.
    std::string ReadProperty(::Window owner, Atom property, Bool remove)
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(fDisplay, owner, property, 0, 65536, remove, AnyPropertyType, &type,
            &format, &count, &after, &data);
        std::string bytes(data ? reinterpret_cast<char*>(data) : "", data ? count : 0);
        XFree(data);
        return bytes;
    }

    void Note(const XClientMessageEvent& message)
    {
        seen.push_back(message.message_type);
        if (message.message_type == enter) {
            std::vector<Atom> types;
            for (int i = 2; i <= 4; i++) {
                if (message.data.l[i])
                    types.push_back(Atom(message.data.l[i]));
            }
            enters.push_back(types);
        }
        if (message.message_type == enter)
            fPositionsSinceEnter = 0;
        if (message.message_type == position)
            AnswerPosition(message, fPositionsSinceEnter++ == 0 && refusesFirstPosition);
    }

    void AnswerPosition(const XClientMessageEvent& message, bool refuse)
    {
        bool accept = accepts == Accepts::kAnything;
        const bool right = (message.data.l[2] >> 16) >= directSaveFromX;
        const std::vector<Atom>& types = enters.back();
        const bool files = std::find(types.begin(), types.end(), uriList) != types.end();
        if (accepts == Accepts::kFiles || (accepts == Accepts::kFilesOrDirectSaveRight && !right))
            accept = files;
        else if (accepts == Accepts::kFilesOrDirectSaveRight)
            accept = files || std::find(types.begin(), types.end(), directSave) != types.end();
        accept = accept && !refuse;
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = ::Window(message.data.l[0]);
        event.xclient.message_type = status;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(window);
        event.xclient.data.l[1] = accept ? 1 : 0;
        event.xclient.data.l[4] = accept ? long(actionCopy) : 0;
        XSendEvent(fDisplay, event.xclient.window, False, NoEventMask, &event);
        XFlush(fDisplay);
    }

    ::Display* fDisplay;
    int fPositionsSinceEnter = 0;
};

// Every entry under root, links not followed, with what would show that it
// changed: kind, inode and, but for folders, size, modification time and a
// file's contents.
std::map<std::string, std::string> Snapshot(const std::string& root)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        struct stat info;
        const std::string path = entry.path().string();
        if (lstat(path.c_str(), &info) != 0)
            continue;
        // A folder's time changes with what is added to it, which Added tells.
        std::string state = std::to_string(info.st_mode) + " " + std::to_string(info.st_ino);
        if (!S_ISDIR(info.st_mode)) {
            state += " " + std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_nsec)
                + " " + std::to_string(info.st_mtim.tv_sec);
        }
        if (S_ISREG(info.st_mode)) {
            std::ifstream in(path);
            std::stringstream contents;
            contents << in.rdbuf();
            state += " " + contents.str();
        }
        entries[path] = state;
    }
    return entries;
}

// The paths that are in after and not in before; the ones that changed or
// went go to *changed.
std::vector<std::string> Added(const std::map<std::string, std::string>& before,
    const std::map<std::string, std::string>& after, std::vector<std::string>* changed)
{
    std::vector<std::string> added;
    for (const auto& [path, state] : after) {
        auto old = before.find(path);
        if (old == before.end())
            added.push_back(path);
        else if (old->second != state)
            changed->push_back(path);
    }
    for (const auto& [path, state] : before) {
        if (!after.count(path))
            changed->push_back(path);
    }
    return added;
}

// The mapped top-level windows of that size (the drag images).
int MappedWindowsOfSize(::Display* display, int width, int height)
{
    ::Window root, parent, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    int found = 0;
    for (unsigned i = 0; i < count; i++) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes)
            && attributes.map_state == IsViewable && attributes.width == width
            && attributes.height == height)
            found++;
    }
    if (children)
        XFree(children);
    return found;
}

int ThreadCount()
{
    return int(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
        std::filesystem::directory_iterator()));
}

class X11DragTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (HasFatalFailure())
            return;
        char folder[] = "/tmp/whirligram-drop-XXXXXX";
        ASSERT_TRUE(mkdtemp(folder));
        fFolder = folder;
        // The drag's own files go to a runtime folder of the test's.
        fRuntime = fFolder + "/runtime";
        std::filesystem::create_directory(fRuntime);
        std::filesystem::permissions(fRuntime, std::filesystem::perms::owner_all);
        const char* runtime = getenv("XDG_RUNTIME_DIR");
        fHadRuntime = runtime != nullptr;
        fOldRuntime = runtime ? runtime : "";
        setenv("XDG_RUNTIME_DIR", fRuntime.c_str(), 1);
        fReplies = new WritingLooper();
        fReplies->Run();
        fLoopers.push_back(fReplies);

        NativeWindowSettings settings;
        settings.x = 0;
        settings.y = 0;
        settings.width = 200;
        settings.height = 200;
        fSource = MakeWindow(settings, &fSourceLooper);
        fTarget = std::make_unique<FakeDropTarget>(fServer->DisplayName());
    }
    void TearDown() override
    {
        fTarget.reset();
        X11Test::TearDown();
        if (fHadRuntime)
            setenv("XDG_RUNTIME_DIR", fOldRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        if (!fFolder.empty())
            std::filesystem::remove_all(fFolder);
    }

    // Presses on the source, starts the drag and moves over the target;
    // meanwhile runs once the drag has begun, before the pointer moves.
    void DragOverTarget(const std::function<void()>& meanwhile = {})
    {
        Run("xdotool mousemove --window " + IdText(*fSource) + " 50 50 mousedown 1");
        ASSERT_TRUE(fSourceLooper->WaitFor([](auto& m) {
            for (const BMessage& message : m) {
                if (message.what == B_MOUSE_DOWN)
                    return true;
            }
            return false;
        })) << Run("xdotool getmouselocation; xwininfo -id " + IdText(*fSource));
        DragRequest request;
        request.message.what = B_SIMPLE_DATA;
        request.message.AddInt32("be:actions", B_COPY_TARGET);
        request.message.AddString("be:clip_name", "Whirligram Bitmap");
        request.imageWidth = 20;
        request.imageHeight = 10;
        request.imagePixels.assign(20 * 10 * 4, 127);
        request.mode = B_OP_BLEND;
        request.offset = BPoint(5, 5);
        request.source = fSource;
        request.replyTo = BMessenger(fReplies);
        ASSERT_EQ(fDisplay->StartDrag(std::move(request)), B_OK);
        fConnection->Call([] {}); // the drag has begun
        if (meanwhile)
            meanwhile();
        Run("xdotool mousemove 380 380 sleep 0.05 mousemove 390 390 sleep 0.05 mousemove 400 "
            "400");
        XClientMessageEvent enter;
        ASSERT_TRUE(fTarget->WaitFor(fTarget->enter, &enter));
        fDragWindow = ::Window(enter.data.l[0]);
        EXPECT_EQ(enter.data.l[1] >> 24, 5);
        EXPECT_EQ(Atom(enter.data.l[2]), fTarget->directSave);
        EXPECT_EQ(enter.data.l[3], 0);
        fTarget->AnswerPositionsUntilQuiet();
    }

    // Releases the button and waits for the drop: its time.
    Time Drop()
    {
        Run("xdotool mouseup 1");
        XClientMessageEvent drop {};
        EXPECT_TRUE(fTarget->WaitFor(fTarget->drop, &drop));
        return Time(drop.data.l[2]);
    }

    // Waits until no drag is under way.
    bool DragEnds()
    {
        return Eventually([&] { return !fDisplay->DragUnderWay(); });
    }

    std::string fFolder;
    std::string fRuntime;
    std::string fOldRuntime;
    bool fHadRuntime = false;
    WritingLooper* fReplies = nullptr;
    RecordingLooper* fSourceLooper = nullptr;
    X11NativeWindow* fSource = nullptr;
    std::unique_ptr<FakeDropTarget> fTarget;
    ::Window fDragWindow = 0;
};

TEST_F(X11DragTest, DropOnAFolderHasTheProgramWriteTheFileThere)
{
    DragOverTarget();
    // The proposed name is the clip name.
    std::string proposed = Run(
        "xprop -id " + std::to_string(fDragWindow) + " -f XdndDirectSave0 8s XdndDirectSave0");
    EXPECT_NE(proposed.find("\"Whirligram Bitmap\""), std::string::npos) << proposed;
    // Copy is the one action, for targets that build a menu of those offered.
    const std::string actions = Run("xprop -id " + std::to_string(fDragWindow) + " XdndActionList");
    EXPECT_NE(actions.find("= XdndActionCopy\n"), std::string::npos) << actions;
    // A target that takes Direct Save is offered nothing else.
    EXPECT_EQ(fTarget->enters.size(), 1u);

    Run("xdotool mouseup 1");
    XClientMessageEvent drop;
    ASSERT_TRUE(fTarget->WaitFor(fTarget->drop, &drop));
    std::string answer = fTarget->DirectSave(
        fDragWindow, "file://" + fFolder + "/my%20image%25.tga", Time(drop.data.l[2]));
    EXPECT_EQ(answer, "S");
    fTarget->Send(fDragWindow, fTarget->finished, 1, long(fTarget->actionCopy));

    std::vector<BMessage> copies = fReplies->Messages(B_COPY_TARGET);
    ASSERT_EQ(copies.size(), 1u);
    entry_ref directory;
    ASSERT_EQ(copies[0].FindRef("directory", &directory), B_OK);
    EXPECT_EQ(directory.Path(), fFolder);
    std::string name;
    copies[0].FindString("name", &name);
    EXPECT_EQ(name, "my image%.tga");
    std::ifstream written(fFolder + "/my image%.tga");
    std::stringstream contents;
    contents << written.rdbuf();
    EXPECT_EQ(contents.str(), "image bytes");

    // The source window heard the release, so it stops tracking the button.
    EXPECT_TRUE(fSourceLooper->WaitFor([](auto& m) {
        for (const BMessage& message : m) {
            if (message.what == B_MOUSE_UP)
                return true;
        }
        return false;
    }));
}

TEST_F(X11DragTest, DropOnATakenNameWritesTheFirstFreeNameAndTellsTheTarget)
{
    std::ofstream(fFolder + "/Whirligram Bitmap") << "first";
    std::filesystem::create_directory(fFolder + "/Whirligram Bitmap 2");
    DragOverTarget();
    Run("xdotool mouseup 1");
    XClientMessageEvent drop;
    ASSERT_TRUE(fTarget->WaitFor(fTarget->drop, &drop));
    EXPECT_EQ(fTarget->DirectSave(
                  fDragWindow, "file://" + fFolder + "/Whirligram%20Bitmap", Time(drop.data.l[2])),
        "S");
    // Read back on finishing, as a file manager does to show the new file.
    EXPECT_EQ(fTarget->SavedUri(fDragWindow), "file://" + fFolder + "/Whirligram%20Bitmap%203");
    fTarget->Send(fDragWindow, fTarget->finished, 1, long(fTarget->actionCopy));

    std::vector<BMessage> copies = fReplies->Messages(B_COPY_TARGET);
    ASSERT_EQ(copies.size(), 1u);
    std::string name;
    copies[0].FindString("name", &name);
    EXPECT_EQ(name, "Whirligram Bitmap 3");
    std::ifstream first(fFolder + "/Whirligram Bitmap");
    std::stringstream contents;
    contents << first.rdbuf();
    EXPECT_EQ(contents.str(), "first");
    EXPECT_TRUE(std::filesystem::is_directory(fFolder + "/Whirligram Bitmap 2"));
    EXPECT_EQ(std::filesystem::file_size(fFolder + "/Whirligram Bitmap 3"), 11u);
}

TEST_F(X11DragTest, HalfTransparentImageShowsEveryOtherRowInOneRectangleEach)
{
    // One rectangle a pixel (a checkerboard) would stall the server at
    // every move of a canvas-sized image.
    DragOverTarget();
    std::vector<XRectangle> shown;
    fConnection->Call([&] {
        int count = 0, ordering = 0;
        XRectangle* rectangles
            = XShapeGetRectangles(fConnection->X(), fDragWindow, ShapeBounding, &count, &ordering);
        shown.assign(rectangles, rectangles + count);
        XFree(rectangles);
    });
    ASSERT_EQ(shown.size(), 5u);
    for (size_t i = 0; i < shown.size(); i++) {
        EXPECT_EQ(shown[i].y, short(2 * i));
        EXPECT_EQ(shown[i].x, 0);
        EXPECT_EQ(shown[i].width, 20);
        EXPECT_EQ(shown[i].height, 1);
    }
    Run("xdotool mouseup 1");
}

TEST_F(X11DragTest, DropOnAnotherHostIsRefusedAndWritesNothing)
{
    DragOverTarget();
    Run("xdotool mouseup 1");
    XClientMessageEvent drop;
    ASSERT_TRUE(fTarget->WaitFor(fTarget->drop, &drop));
    EXPECT_EQ(fTarget->DirectSave(
                  fDragWindow, "file://elsewhere.example/tmp/x.tga", Time(drop.data.l[2])),
        "E");
    EXPECT_TRUE(fReplies->Messages(B_COPY_TARGET).empty());
}

TEST_F(X11DragTest, ATargetThatWantsNothingOfferedShowsARefusalAndTheDropLeavesNoTrace)
{
    fTarget->accepts = FakeDropTarget::Accepts::kNothing;
    const auto before = Snapshot(fFolder);
    DragOverTarget();
    // Direct Save alone, then everything: it takes neither.
    ASSERT_EQ(fTarget->enters.size(), 2u);
    EXPECT_EQ(fTarget->enters[1],
        (std::vector<Atom> { fTarget->directSave, fTarget->uriList, fTarget->textPlain }));
    EXPECT_EQ(fDisplay->CurrentDragFeedback(), platform::x11::DragFeedback::kRefused);
    Run("xdotool mouseup 1");
    ASSERT_TRUE(DragEnds());
    fTarget->AnswerPositionsUntilQuiet();
    EXPECT_EQ(fTarget->seen.back(), fTarget->leave);
    EXPECT_EQ(std::count(fTarget->seen.begin(), fTarget->seen.end(), fTarget->drop), 0);
    EXPECT_TRUE(fReplies->Messages(B_COPY_TARGET).empty());
    std::vector<std::string> changed;
    EXPECT_TRUE(Added(before, Snapshot(fFolder), &changed).empty());
    EXPECT_TRUE(changed.empty());
}

TEST_F(X11DragTest, ATargetThatTakesOnlyFilesGetsAFileOfItsOwnAtEachDropThatStays)
{
    fTarget->accepts = FakeDropTarget::Accepts::kFiles;
    const std::string folder = fRuntime + "/whirligram-" + std::to_string(getpid());
    std::vector<std::string> paths;
    for (int drop = 0; drop < 2; drop++) {
        DragOverTarget();
        EXPECT_EQ(fDisplay->CurrentDragFeedback(), platform::x11::DragFeedback::kCopy);
        const Time time = Drop();
        const std::string uris = fTarget->Convert(fTarget->uriList, time);
        const std::string path = fTarget->Convert(fTarget->textPlain, time);
        ASSERT_EQ(path.rfind(folder + "/Whirligram Bitmap ", 0), 0u) << path;
        ASSERT_EQ(path.substr(path.size() - 4), ".tga") << path;
        std::string escaped;
        for (char c : path)
            escaped += c == ' ' ? std::string("%20") : std::string(1, c);
        EXPECT_EQ(uris, "file://" + escaped + "\r\n");
        fTarget->Send(fDragWindow, fTarget->finished, 1, long(fTarget->actionCopy));
        ASSERT_TRUE(DragEnds());
        paths.push_back(path);
    }
    // A new name each time, so a target that copies the file under its own
    // name never meets the one before; and the first file is still there
    // for a target that reads it late.
    EXPECT_NE(paths[0], paths[1]);
    for (const std::string& path : paths) {
        std::ifstream written(path);
        std::stringstream contents;
        contents << written.rdbuf();
        EXPECT_EQ(contents.str(), "image bytes") << path;
    }
    // Written once a drop, and never by Direct Save, which it never asked for.
    EXPECT_EQ(fReplies->Messages(B_COPY_TARGET).size(), 2u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fFolder), {}), 1) << "runtime only";
}

TEST_F(X11DragTest, ATargetThatTookFilesOnTheWayGetsDirectSaveWhereItTakesIt)
{
    // Entered where it takes only files, released where it takes Direct Save.
    fTarget->accepts = FakeDropTarget::Accepts::kFilesOrDirectSaveRight;
    fTarget->directSaveFromX = 450;
    DragOverTarget();
    Run("xdotool mousemove 460 460");
    const Time time = Drop();
    const std::vector<Atom> directSave = { fTarget->directSave };
    ASSERT_GE(fTarget->enters.size(), 3u) << testing::PrintToString(fTarget->enters);
    EXPECT_EQ(fTarget->enters[0], directSave);
    EXPECT_EQ(fTarget->enters[1].size(), 3u);
    EXPECT_EQ(fTarget->enters.back(), directSave);
    EXPECT_EQ(fTarget->DirectSave(fDragWindow, "file://" + fFolder + "/chosen.tga", time), "S");
    EXPECT_TRUE(std::filesystem::exists(fFolder + "/chosen.tga"));
}

// Whatever a target answers to the first positions, and whether or not it
// accepts what it cannot use, the drop goes with an offer that has the type
// it uses: Direct Save alone for a file manager that speaks it (so that it
// takes the free name, not the offered file's), the file for the others.
TEST_F(X11DragTest, EachTargetIsDroppedOnWithTheTypeItUses)
{
    using Accepts = FakeDropTarget::Accepts;
    struct Case {
        const char* what;
        Accepts accepts;
        bool refusesFirstPosition;
        bool directSaveAlone; // else the file too
    } cases[] = {
        { "Direct Save or files", Accepts::kFilesOrDirectSaveRight, false, true },
        { "Direct Save or files, reading the types first", Accepts::kFilesOrDirectSaveRight, true,
            true },
        { "files only, reading the types first", Accepts::kFiles, true, false },
        { "anything, even what it cannot use", Accepts::kAnything, false, false },
        { "anything, reading the types first", Accepts::kAnything, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fTarget = std::make_unique<FakeDropTarget>(fServer->DisplayName());
        fTarget->accepts = c.accepts;
        fTarget->directSaveFromX = 0;
        fTarget->refusesFirstPosition = c.refusesFirstPosition;
        DragOverTarget();
        Drop();
        ASSERT_FALSE(fTarget->enters.empty());
        const std::vector<Atom>& offered = fTarget->enters.back();
        EXPECT_EQ(offered.size() == 1 && offered[0] == fTarget->directSave, c.directSaveAlone)
            << testing::PrintToString(fTarget->enters);
        if (!c.directSaveAlone) {
            EXPECT_NE(std::find(offered.begin(), offered.end(), fTarget->uriList), offered.end());
        }
        fTarget->Send(fDragWindow, fTarget->finished, 1, long(fTarget->actionCopy));
        ASSERT_TRUE(DragEnds());
    }
}

TEST_F(X11DragTest, AFinishBeforeTheDropDoesNotEndTheDrag)
{
    // As a file manager does that asks for the file while the pointer moves.
    DragOverTarget();
    EXPECT_EQ(fTarget->DirectSave(fDragWindow, "Whirligram Bitmap", CurrentTime), "");
    fTarget->Send(fDragWindow, fTarget->finished, 0, 0);
    Run("xdotool mousemove 410 410");
    fTarget->AnswerPositionsUntilQuiet();
    EXPECT_TRUE(fDisplay->DragUnderWay());
    const Time time = Drop();
    EXPECT_EQ(fTarget->DirectSave(fDragWindow, "file://" + fFolder + "/early.tga", time), "S");
    EXPECT_TRUE(std::filesystem::exists(fFolder + "/early.tga"));
}

TEST_F(X11DragTest, NobodyButTheDropTargetAfterTheDropNamesTheFileAndOnlyOnce)
{
    // A folder through a link, and a file in it that must stay as it is.
    const std::string real = fFolder + "/real";
    std::filesystem::create_directory(real);
    std::ofstream(real + "/notes.txt") << "notes";
    std::filesystem::create_directory_symlink(real, fFolder + "/link");
    const auto before = Snapshot(fFolder);
    FakeDropTarget bystander(fServer->DisplayName(), false);

    DragOverTarget();
    // While the pointer only moves, nobody gets an answer.
    EXPECT_EQ(
        bystander.DirectSave(fDragWindow, "file://" + fFolder + "/link/notes.txt", CurrentTime),
        "");
    EXPECT_EQ(
        fTarget->DirectSave(fDragWindow, "file://" + fFolder + "/link/notes.txt", CurrentTime), "");
    const Time time = Drop();
    // After the drop, only the target, and only once.
    EXPECT_EQ(bystander.DirectSave(fDragWindow, "file://" + fFolder + "/link/notes.txt", time), "");
    EXPECT_EQ(fTarget->DirectSave(fDragWindow, "file://" + fFolder + "/link/notes.txt", time), "S");
    EXPECT_EQ(fTarget->SavedUri(fDragWindow), "file://" + real + "/notes%202.txt");
    EXPECT_EQ(fTarget->DirectSave(fDragWindow, "file://" + fFolder + "/other.tga", time), "E");
    EXPECT_EQ(bystander.DirectSave(fDragWindow, "file://" + fFolder + "/by.tga", time), "");
    fTarget->Send(fDragWindow, fTarget->finished, 1, long(fTarget->actionCopy));

    std::vector<std::string> changed;
    EXPECT_EQ(Added(before, Snapshot(fFolder), &changed),
        std::vector<std::string> { real + "/notes 2.txt" });
    EXPECT_EQ(changed, std::vector<std::string> {});
}

TEST_F(X11DragTest, ARequestAnotherClientForgesInTheTargetsNameChoosesNothing)
{
    std::filesystem::create_directory(fFolder + "/theirs");
    std::filesystem::create_directory(fFolder + "/chosen");
    FakeDropTarget bystander(fServer->DisplayName(), false);
    DragOverTarget();
    const Time time = Drop();
    // After the drop it names its own place and sends a request in the
    // target's name, with the right time, before the target asks.
    bystander.NameFile(fDragWindow, "file://" + fFolder + "/theirs/planted.tga");
    bystander.ForgeRequest(fDragWindow, fTarget->window, fTarget->directSave, time);
    XSync(bystander.X(), False);
    fConnection->Call([] {});
    EXPECT_TRUE(fReplies->Messages(B_COPY_TARGET).empty());
    // The target still gets its file where it asks for it.
    EXPECT_EQ(
        fTarget->DirectSave(fDragWindow, "file://" + fFolder + "/chosen/mine.tga", time), "S");
    EXPECT_TRUE(std::filesystem::exists(fFolder + "/chosen/mine.tga"));
    EXPECT_TRUE(std::filesystem::is_empty(fFolder + "/theirs"));
    EXPECT_EQ(fReplies->Messages(B_COPY_TARGET).size(), 1u);
}

TEST_F(X11DragTest, ANameWrittenBeforeThePointerReachesTheTargetIsForgotten)
{
    // A bystander names a place while the pointer is still over the source.
    FakeDropTarget bystander(fServer->DisplayName(), false);
    std::filesystem::create_directory(fFolder + "/elsewhere");
    DragOverTarget([&] {
        const ::Window drag = XGetSelectionOwner(bystander.X(), bystander.selection);
        bystander.NameFile(drag, "file://" + fFolder + "/elsewhere/planted.tga");
        XSync(bystander.X(), False);
    });
    // The target asks without naming a place: there is none.
    const Time time = Drop();
    EXPECT_EQ(fTarget->Convert(fTarget->directSave, time), "");
    EXPECT_FALSE(std::filesystem::exists(fFolder + "/elsewhere/planted.tga"));
    EXPECT_TRUE(fReplies->Messages(B_COPY_TARGET).empty());
}

TEST_F(X11DragTest, PlacesThatClimbOrHideTheirPartsAreRefusedAndNoFileChanges)
{
    const std::string real = fFolder + "/real";
    std::filesystem::create_directory(real);
    std::ofstream(real + "/notes.txt") << "notes";
    std::filesystem::create_directory_symlink(real, fFolder + "/link");
    std::filesystem::create_directory(fFolder + "/drop");
    const auto before = Snapshot(fFolder);
    const std::string uris[] = {
        "file://" + fFolder + "/link/../real/notes.txt",
        "file://" + fFolder + "/drop/%2e%2e/real/notes.txt",
        "file://" + fFolder + "/drop%2Fx.tga",
        "file://" + fFolder + "/drop/a%00.tga",
        "file://elsewhere.example" + fFolder + "/drop/a.tga",
        "file://" + fFolder + "/drop/",
        "file://" + fFolder + "/missing/a.tga",
        "file://" + fFolder + "/real/notes.txt/a.tga",
    };
    for (const std::string& uri : uris) {
        DragOverTarget();
        const Time time = Drop();
        EXPECT_EQ(fTarget->DirectSave(fDragWindow, uri, time), "E") << uri;
        fTarget->Send(fDragWindow, fTarget->finished, 0, 0);
        ASSERT_TRUE(DragEnds());
    }
    std::vector<std::string> changed;
    EXPECT_TRUE(Added(before, Snapshot(fFolder), &changed).empty());
    EXPECT_TRUE(changed.empty());
    EXPECT_TRUE(fReplies->Messages(B_COPY_TARGET).empty());
}

TEST_F(X11DragTest, ThousandsOfRequestsInOneDropWriteOneFileWithoutAThreadEach)
{
    DragOverTarget();
    const Time time = Drop();
    const int threads = ThreadCount();
    fTarget->NameFile(fDragWindow, "file://" + fFolder + "/many.tga");
    EXPECT_EQ(fTarget->DirectSaveMany(time, 2000), 2000);
    EXPECT_LE(ThreadCount(), threads);
    fTarget->Send(fDragWindow, fTarget->finished, 1, long(fTarget->actionCopy));
    EXPECT_EQ(fReplies->Messages(B_COPY_TARGET).size(), 1u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fFolder), {}), 2)
        << "runtime and many.tga";
    EXPECT_TRUE(std::filesystem::exists(fFolder + "/many.tga"));
}

TEST_F(X11DragTest, ADragWindowThatAnotherClientDestroysEndsItsDragAndTheNextOneWorks)
{
    DragOverTarget();
    XDestroyWindow(fTarget->X(), fDragWindow);
    XSync(fTarget->X(), False);
    ASSERT_TRUE(DragEnds());
    // The grab went with the drag: another client may grab the pointer.
    EXPECT_EQ(XGrabPointer(fTarget->X(), fTarget->window, False, ButtonPressMask, GrabModeAsync,
                  GrabModeAsync, None, None, CurrentTime),
        GrabSuccess);
    XUngrabPointer(fTarget->X(), CurrentTime);
    XSync(fTarget->X(), False);
    Run("xdotool mouseup 1");

    fTarget->enters.clear();
    DragOverTarget();
    const ::Window second = fDragWindow;
    EXPECT_TRUE(fDisplay->DragUnderWay());
    const Time time = Drop();
    EXPECT_EQ(fTarget->DirectSave(second, "file://" + fFolder + "/after.tga", time), "S");
    EXPECT_TRUE(std::filesystem::exists(fFolder + "/after.tga"));
    // Nothing of the first drag is left on screen.
    EXPECT_EQ(MappedWindowsOfSize(fTarget->X(), 20, 10), 0);
}

} // namespace
} // namespace test
