// Dragging out to a drop target that speaks XDND with Direct Save. The
// target here is a window of the test's own, on a connection of its own,
// that does what a file manager does.
#include "X11Fixture.h"

#include <AppDefs.h>
#include <Entry.h>
#include <InterfaceDefs.h>

#include <X11/Xatom.h>
// shape.h needs the types of Xlib.h above it.
#include <X11/extensions/shape.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using platform::DragRequest;
using platform::NativeWindowSettings;
using platform::x11::X11NativeWindow;

namespace test {
namespace {

// Writes the file a B_COPY_TARGET names, as the program's canvas does.
class WritingLooper : public RecordingLooper {
public:
    void DispatchMessage(BMessage* message, BHandler* handler) override
    {
        if (message->what == B_COPY_TARGET) {
            entry_ref directory;
            std::string name;
            if (message->FindRef("directory", &directory) == B_OK
                && message->FindString("name", &name) == B_OK) {
                std::ofstream(directory.Path() + "/" + name) << "image bytes";
            }
        }
        RecordingLooper::DispatchMessage(message, handler);
    }
};

// A drop target: an XDND-aware window on a connection of its own.
class FakeDropTarget {
public:
    explicit FakeDropTarget(const std::string& displayName)
    {
        fDisplay = XOpenDisplay(displayName.c_str());
        const char* names[] = { "XdndAware", "XdndEnter", "XdndPosition", "XdndStatus", "XdndLeave",
            "XdndDrop", "XdndFinished", "XdndSelection", "XdndActionCopy", "XdndDirectSave0",
            "_TEST_ANSWER" };
        XInternAtoms(fDisplay, const_cast<char**>(names), 11, False, &aware);
        XSetWindowAttributes attributes {};
        attributes.event_mask = PropertyChangeMask;
        window = XCreateWindow(fDisplay, DefaultRootWindow(fDisplay), 300, 300, 200, 200, 0,
            CopyFromParent, InputOutput, CopyFromParent, CWEventMask, &attributes);
        long version = 5;
        XChangeProperty(fDisplay, window, aware, XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<unsigned char*>(&version), 1);
        XMapWindow(fDisplay, window);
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
            seen.push_back(event.xclient.message_type);
            if (event.xclient.message_type == position)
                AnswerPosition(event.xclient);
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
            if (event.type == ClientMessage) {
                seen.push_back(event.xclient.message_type);
                if (event.xclient.message_type == position)
                    AnswerPosition(event.xclient);
            }
        }
    }

    // Names the file (by writing its URI over the source's property), asks
    // for it and returns the source's one-letter answer ("" for a refusal).
    std::string DirectSave(::Window source, const std::string& uri, Time time)
    {
        XChangeProperty(fDisplay, source, directSave, XInternAtom(fDisplay, "text/plain", False), 8,
            PropModeReplace, reinterpret_cast<const unsigned char*>(uri.data()), int(uri.size()));
        XConvertSelection(fDisplay, selection, directSave, answerProperty, window, time);
        XFlush(fDisplay);
        XEvent event;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!NextEvent(&event, 50) || event.type != SelectionNotify)
                continue;
            if (event.xselection.property == None)
                return "";
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            XGetWindowProperty(fDisplay, window, answerProperty, 0, 16, True, AnyPropertyType,
                &type, &format, &count, &after, &data);
            std::string answer(data ? reinterpret_cast<char*>(data) : "", data ? count : 0);
            XFree(data);
            return answer;
        }
        return "(no answer)";
    }

    // What the source's XdndDirectSave0 holds now, as a target reads it back.
    std::string SavedUri(::Window source)
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(fDisplay, source, directSave, 0, 65536, False, AnyPropertyType, &type,
            &format, &count, &after, &data);
        std::string uri(data ? reinterpret_cast<char*>(data) : "", data ? count : 0);
        XFree(data);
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
        answerProperty;
    ::Window window;
    bool accept = true;
    std::vector<Atom> seen;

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

    void AnswerPosition(const XClientMessageEvent& message)
    {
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
};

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
        if (!fFolder.empty())
            std::filesystem::remove_all(fFolder);
    }

    // Presses on the source, starts the drag and moves over the target.
    void DragOverTarget()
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

    std::string fFolder;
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

TEST_F(X11DragTest, ReleaseOverARefusingTargetLeavesWithoutDropping)
{
    fTarget->accept = false;
    DragOverTarget();
    Run("xdotool mouseup 1");
    XClientMessageEvent leave;
    ASSERT_TRUE(fTarget->WaitFor(fTarget->leave, &leave));
    EXPECT_EQ(std::count(fTarget->seen.begin(), fTarget->seen.end(), fTarget->drop), 0);
}

} // namespace
} // namespace test
