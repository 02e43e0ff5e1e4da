// Copy and paste between clients through the CLIPBOARD and PRIMARY
// selections. Two displays stand for two programs.
#include "X11Fixture.h"

#include <X11/Xatom.h>

using platform::Selection;
using platform::x11::X11Display;

namespace test {
namespace {

// Turns a failed read into "(none)", so a test can tell an unowned selection from one that holds
// an empty text.
std::string TextOf(X11Display* display, Selection which)
{
    std::string text;
    if (display->GetClipboardText(which, &text, 1 << 20) != B_OK)
        return "(none)";
    return text;
}

class X11SelectionsTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the lines below could run on a display that was never opened.
        if (HasFatalFailure())
            return;
        std::string why;
        fOther = X11Display::Open(&why);
        ASSERT_TRUE(fOther) << why;
        fMine = fDisplay.get();
        fTheirs = fOther.get();
    }
    void TearDown() override
    {
        // The second client goes before the base class takes down its own side; fTheirs dangles
        // from here on.
        fOther.reset();
        X11Test::TearDown();
    }

    // What another client gets when it asks for a target of a selection.
    std::string Convert(Atom selection, const char* target, Atom* type)
    {
        std::string result;
        *type = None;
        platform::x11::Connection& other = fOther->connection();
        // The lambda fills result and type by reference. Its early return leaves them at "" and
        // None, which is how a refused target looks to the caller.
        other.Call([&] {
            ::Display* display = other.X();
            Atom targetAtom = XInternAtom(display, target, False);
            Atom property = XInternAtom(display, "_TEST_PASTE", False);
            XConvertSelection(
                display, selection, targetAtom, property, other.HelperWindow(), CurrentTime);
            // The helper's target would swallow the answer: wait for it here.
            XEvent event;
            // XIfEvent takes only the matching event off the queue; others stay there for the
            // connection's usual handling.
            XIfEvent(
                display, &event,
                [](::Display*, XEvent* e, XPointer) -> Bool { return e->type == SelectionNotify; },
                nullptr);
            // By ICCCM, an owner that can't convert to the target answers with property None.
            if (event.xselection.property == None)
                return;
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            // The True deletes the property once it is read to its end, so the next Convert, which
            // uses the same name, can't pick up an old answer.
            XGetWindowProperty(display, other.HelperWindow(), property, 0, 4096, True,
                AnyPropertyType, type, &format, &count, &after, &data);
            if (data && format == 8)
                result.assign(reinterpret_cast<char*>(data), count);
            // Xlib returns format-32 items as an array of longs, which is the size of Atom. The
            // names are joined by spaces in the owner's order.
            if (data && format == 32) {
                auto* atoms = reinterpret_cast<Atom*>(data);
                for (unsigned long i = 0; i < count; i++) {
                    char* name = XGetAtomName(display, atoms[i]);
                    result += std::string(result.empty() ? "" : " ") + name;
                    XFree(name);
                }
            }
            XFree(data);
        });
        return result;
    }

    // Owns the second client; fMine and fTheirs only borrow.
    std::unique_ptr<X11Display> fOther;
    X11Display* fMine = nullptr;
    X11Display* fTheirs = nullptr;
};

TEST_F(X11SelectionsTest, CopiedTextReachesAnotherClientInEveryTextTarget)
{
    fMine->SetClipboardText(Selection::kClipboard, "r\xc3\xa9glage 250");
    // Our own copy needs no round trip.
    EXPECT_EQ(TextOf(fMine, Selection::kClipboard), "r\xc3\xa9glage 250");
    EXPECT_EQ(TextOf(fTheirs, Selection::kClipboard), "r\xc3\xa9glage 250");

    // Atoms are numbered by the server, so one client's value also serves in the other's requests.
    Atom clipboard = fConnection->atoms().CLIPBOARD;
    Atom type;
    EXPECT_EQ(Convert(clipboard, "UTF8_STRING", &type), "r\xc3\xa9glage 250");
    EXPECT_EQ(Convert(clipboard, "TEXT", &type), "r\xc3\xa9glage 250");
    // STRING is Latin-1: the two UTF-8 bytes c3 a9 become the single byte e9.
    EXPECT_EQ(Convert(clipboard, "STRING", &type), "r\xe9glage 250");
    EXPECT_EQ(type, XA_STRING);
    EXPECT_EQ(Convert(clipboard, "TARGETS", &type), "TARGETS UTF8_STRING STRING TEXT");
    EXPECT_EQ(Convert(clipboard, "image/png", &type), "");
}

TEST_F(X11SelectionsTest, PrimaryIsSeparateAndANewOwnerTakesOver)
{
    fMine->SetClipboardText(Selection::kClipboard, "copied");
    fMine->SetClipboardText(Selection::kPrimary, "selected");
    EXPECT_EQ(TextOf(fTheirs, Selection::kPrimary), "selected");
    EXPECT_EQ(TextOf(fTheirs, Selection::kClipboard), "copied");

    fTheirs->SetClipboardText(Selection::kClipboard, "theirs");
    // The first client learns that it lost the selection from an event, and may answer from its
    // own copy until then, hence the retries.
    EXPECT_TRUE(Eventually([this] { return TextOf(fMine, Selection::kClipboard) == "theirs"; }));
    EXPECT_EQ(TextOf(fMine, Selection::kPrimary), "selected");
}

TEST_F(X11SelectionsTest, UnownedSelectionReadsEmpty)
{
    EXPECT_EQ(TextOf(fTheirs, Selection::kClipboard), "(none)");
}

} // namespace
} // namespace test
