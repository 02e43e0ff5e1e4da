// Copy and paste between clients through the CLIPBOARD and PRIMARY
// selections. Two connections stand for two programs.
#include "X11Fixture.h"

#include "display/x11/X11Selections.h"

#include <X11/Xatom.h>

using platform::x11::Connection;
using platform::x11::Selection;
using platform::x11::Selections;

namespace test {
namespace {

// A loaded machine may take its time to answer.
constexpr int kPatience = 5000;

class X11SelectionsTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (HasFatalFailure())
            return;
        std::string why;
        fOther = Connection::Open(&why);
        ASSERT_TRUE(fOther) << why;
        fConnection->Call([this] { fMine = new Selections(*fConnection); });
        fOther->Call([this] { fTheirs = new Selections(*fOther); });
    }
    void TearDown() override
    {
        if (fOther)
            fOther->Call([this] { delete fTheirs; });
        fOther.reset();
        if (fConnection)
            fConnection->Call([this] { delete fMine; });
        X11Test::TearDown();
    }

    // What another client gets when it asks for a target of a selection.
    std::string Convert(Atom selection, const char* target, Atom* type)
    {
        std::string result;
        *type = None;
        fOther->Call([&] {
            ::Display* display = fOther->X();
            Atom targetAtom = XInternAtom(display, target, False);
            Atom property = XInternAtom(display, "_TEST_PASTE", False);
            XConvertSelection(
                display, selection, targetAtom, property, fOther->HelperWindow(), CurrentTime);
            // The helper's target would swallow the answer: wait for it here.
            XEvent event;
            XIfEvent(
                display, &event,
                [](::Display*, XEvent* e, XPointer) -> Bool { return e->type == SelectionNotify; },
                nullptr);
            if (event.xselection.property == None)
                return;
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            XGetWindowProperty(display, fOther->HelperWindow(), property, 0, 4096, True,
                AnyPropertyType, type, &format, &count, &after, &data);
            if (data && format == 8)
                result.assign(reinterpret_cast<char*>(data), count);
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

    std::unique_ptr<Connection> fOther;
    Selections* fMine = nullptr;
    Selections* fTheirs = nullptr;
};

TEST_F(X11SelectionsTest, CopiedTextReachesAnotherClientInEveryTextTarget)
{
    fMine->SetText(Selection::kClipboard, "r\xc3\xa9glage 250");
    // Our own copy needs no round trip.
    EXPECT_EQ(fMine->Text(Selection::kClipboard), "r\xc3\xa9glage 250");
    EXPECT_EQ(fTheirs->Text(Selection::kClipboard, kPatience), "r\xc3\xa9glage 250");

    Atom clipboard = fConnection->atoms().CLIPBOARD;
    Atom type;
    EXPECT_EQ(Convert(clipboard, "UTF8_STRING", &type), "r\xc3\xa9glage 250");
    EXPECT_EQ(Convert(clipboard, "TEXT", &type), "r\xc3\xa9glage 250");
    EXPECT_EQ(Convert(clipboard, "STRING", &type), "r\xe9glage 250");
    EXPECT_EQ(type, XA_STRING);
    EXPECT_EQ(Convert(clipboard, "TARGETS", &type), "TARGETS UTF8_STRING STRING TEXT");
    EXPECT_EQ(Convert(clipboard, "image/png", &type), "");
}

TEST_F(X11SelectionsTest, PrimaryIsSeparateAndANewOwnerTakesOver)
{
    fMine->SetText(Selection::kClipboard, "copied");
    fMine->SetText(Selection::kPrimary, "selected");
    EXPECT_EQ(fTheirs->Text(Selection::kPrimary, kPatience), "selected");
    EXPECT_EQ(fTheirs->Text(Selection::kClipboard, kPatience), "copied");

    fTheirs->SetText(Selection::kClipboard, "theirs");
    EXPECT_TRUE(
        Eventually([this] { return fMine->Text(Selection::kClipboard, kPatience) == "theirs"; }));
    EXPECT_EQ(fMine->Text(Selection::kPrimary), "selected");
}

TEST_F(X11SelectionsTest, UnownedSelectionReadsEmpty)
{
    EXPECT_EQ(fTheirs->Text(Selection::kClipboard, 300), "");
}

} // namespace
} // namespace test
