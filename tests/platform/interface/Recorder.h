// Small views for the interface tests that note what reaches them.
#pragma once

#include "Headless.h"

#include <Looper.h>
#include <Message.h>
#include <OS.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace test {

// Notes each hook call as text ("down alpha 5,5"), shared by all the
// recorders of one test, and fills itself with a colour when drawn.
struct Journal {
    // The views add lines from the window's thread while the test's thread takes them, so both
    // methods hold this lock for the whole of their work.
    std::mutex lock;
    std::vector<std::string> lines;

    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> guard(lock);
        lines.push_back(line);
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<std::string> taken;
        // The swap empties the journal, so each call returns just what was noted since the last
        // one and a test can check one phase at a time.
        taken.swap(lines);
        return taken;
    }
};

inline std::string PointText(BPoint p)
{
    // The cast cuts toward zero: 5.9 becomes "5".
    return std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
}

class RecorderView : public BView {
public:
    RecorderView(BRect frame, const char* name, uint32 flags, Journal* journal,
        rgb_color fill = make_color(0, 0, 0, 0), uint32 mode = B_FOLLOW_LEFT | B_FOLLOW_TOP)
        : BView(frame, name, mode, flags)
        , fJournal(journal)
        , fFill(fill)
    {
    }

    void Draw(BRect update) override
    {
        lastUpdate = update;
        drawThread = find_thread(nullptr);
        draws++;
        // The default fill has alpha 0, which leaves the view's background as it is.
        if (fFill.alpha != 0) {
            SetHighColor(fFill);
            FillRect(Bounds());
        }
    }
    void MouseDown(BPoint where) override { Note("down", where); }
    void MouseUp(BPoint where) override { Note("up", where); }
    void MouseMoved(BPoint where, uint32 transit, const BMessage*) override
    {
        // The order follows the values of B_ENTERED_VIEW (0) to B_OUTSIDE_VIEW (3); the mask keeps
        // the index inside the four names.
        static const char* names[] = { "entered", "inside", "exited", "outside" };
        Note((std::string("moved-") + names[transit & 3]).c_str(), where);
    }
    void KeyDown(const char* bytes, int32 numBytes) override
    {
        fJournal->Add(std::string("key ") + Name() + " " + std::string(bytes, numBytes));
        if (passKeysOn)
            BView::KeyDown(bytes, numBytes);
    }
    bool InvokeShortcut(uint32 key, uint32 modifiers) override
    {
        // Key 0 stands for "no shortcut", so a view claims nothing until a test sets one.
        if (shortcutKey == 0 || key != shortcutKey)
            return false;
        fJournal->Add(std::string("shortcut ") + Name() + " " + char(key)
            + ((modifiers & B_SHIFT_KEY) ? " shift" : ""));
        return true;
    }
    void MessageReceived(BMessage* message) override
    {
        // Spells the code from its high byte down, so 0x41424344 gives "ABCD"; the last 0 ends the
        // string.
        char code[5] = { char(message->what >> 24), char(message->what >> 16),
            char(message->what >> 8), char(message->what), 0 };
        fJournal->Add(std::string("message ") + Name() + " " + code);
        BView::MessageReceived(message);
    }

    void Note(const char* what, BPoint where)
    {
        // A view may have no name, and a null pointer must not reach std::string.
        fJournal->Add(std::string(what) + " " + (Name() ? Name() : "?") + " " + PointText(where));
    }

    BRect lastUpdate;
    thread_id drawThread = -1;
    int draws = 0;
    bool passKeysOn = true;
    uint32 shortcutKey = 0;

private:
    // Borrowed: the journal has to outlive the view.
    Journal* fJournal;
    rgb_color fFill;
};

// A shown window that quits itself (and its views) when the test ends.
struct ShownWindow {
    BWindow* window;

    explicit ShownWindow(BWindow* w)
        : window(w)
    {
        window->Show();
        // Waiting here means the first drawing is done before the test looks at pixels or
        // counters.
        EXPECT_TRUE(WaitForIdle(window));
    }
    ~ShownWindow()
    {
        // Quit() must be called with the window locked.
        if (window->Lock())
            window->Quit();
    }
    BWindow* operator->() const { return window; }
};

} // namespace test
