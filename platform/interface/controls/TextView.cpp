/*
 * Edits and draws one line of UTF-8 text, with offsets counted in bytes. Incoming text is first
 * cut down to one line by OneLine, then changes fText, and _TextChanged must follow before
 * anything is measured, because _WidthTo keeps its widths between calls. Drawing, mouse hits and
 * scrolling all go through those widths, shifted by fScroll. The selection lies between fAnchor,
 * the fixed end, and fCaret, the moving end, in either order; equal values mean a plain caret.
 * Edits from keys, the mouse, Cut and Paste call Modified, while SetText, Insert and Delete do
 * not.
 */
#include <TextView.h>

#include <Message.h>
#include <OS.h>
#include <Window.h>

#include <TextControl.h>

#include "interface/AccessibilityObserver.h"
#include "interface/controls/Clipboard.h"
#include "interface/controls/ControlLook.h"
#include "interface/font/FontCache.h"
#include "kernel/KillPoint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

using namespace platform::look;

namespace {

// In microseconds, the unit of system_time(), so 0.4 seconds.
constexpr bigtime_t kDoubleClickTime = 400000;

// True for the second and later bytes of a UTF-8 character, whose top two bits are 10. In 0xC3
// 0xA9 only 0xA9 matches, so an offset is a character boundary when the byte there does not.
bool IsContinuationByte(char c)
{
    return (uint8(c) & 0xC0) == 0x80;
}

// Line breaks and other control characters do not belong in a line.
std::string OneLine(const char* text, int32 length)
{
    // The result can be shorter than length: "a\tb\nc" is six bytes with its terminator and
    // becomes "a bc". Callers must therefore move offsets by the size of the result, not by the
    // length they passed in.
    std::string line;
    for (int32 i = 0; i < length && text[i] != '\0'; i++) {
        // Unsigned, so that bytes from 0x80 up pass the test below and multibyte characters
        // survive.
        const uint8 c = uint8(text[i]);
        if (c >= 0x20 && c != 0x7f)
            line += char(c);
        else if (c == '\t')
            line += ' ';
    }
    return line;
}

// Reads the modifiers from the message the window is handling now, so it describes the event being
// processed. Without a window or a current message the answer is 0, as if no modifier were held.
int32 CurrentModifiers(const BView* view)
{
    int32 modifiers = 0;
    if (view->Window() != nullptr && view->Window()->CurrentMessage() != nullptr)
        view->Window()->CurrentMessage()->FindInt32("modifiers", &modifiers);
    return modifiers;
}

} // namespace

BTextView::BTextView(
    BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW)
    , fTextRect(textRect)
{
    SetFont(be_plain_font);
    SetViewColor(kFieldBackground);
    SetLowColor(kFieldBackground);
}

BTextView::~BTextView() = default;

namespace {

// Tells an assistive-technology bridge, if one listens, what an edit did.
void NoteEdit(BView* view, platform::AccessibleChange change, int32 offset, const std::string& text)
{
    // An edit that removed or added nothing is not reported, so callers can announce both halves
    // of a replacement without checking either.
    if (text.empty())
        return;
    if (auto* observer = platform::CurrentAccessibilityObserver())
        observer->ViewChanged(view, change, offset, text.data(), int32(text.size()));
}

void NoteCaret(BView* view, int32 before, int32 after)
{
    if (before == after)
        return;
    if (auto* observer = platform::CurrentAccessibilityObserver())
        observer->ViewChanged(view, platform::AccessibleChange::kCaretMoved, after);
}

} // namespace

void BTextView::SetText(const char* text)
{
    // A null text counts as empty and clears the view.
    SetText(text, text != nullptr ? int32(strlen(text)) : 0);
}

void BTextView::SetText(const char* text, int32 length)
{
    platform::KillPoint();
    // The old text is kept until the observer has been told what was deleted.
    std::string replaced = std::move(fText);
    fText = text != nullptr ? OneLine(text, length) : std::string();
    // Offset 0 discards every stored width, since nothing of the old text is known to remain.
    _TextChanged(0);
    const int32 oldCaret = fCaret;
    fAnchor = fCaret = int32(fText.size());
    NoteEdit(this, platform::AccessibleChange::kTextDeleted, 0, replaced);
    NoteEdit(this, platform::AccessibleChange::kTextInserted, 0, fText);
    NoteCaret(this, oldCaret, fCaret);
    // Starts from the left again, so the scroll position follows from the new text alone and not
    // from where the old text stood.
    fScroll = 0;
    _ScrollToCaret();
    Invalidate();
}

void BTextView::Insert(const char* text)
{
    _ReplaceSelection(OneLine(text, int32(strlen(text))));
}

// Inserts without touching the selected text. An anchor or caret at or after offset moves along
// with the text behind it, so a caret exactly at offset ends up after the insertion.
void BTextView::Insert(int32 offset, const char* text, int32 length)
{
    platform::KillPoint();
    offset = std::clamp(offset, int32(0), TextLength());
    const std::string line = OneLine(text, length);
    fText.insert(size_t(offset), line);
    _TextChanged(offset);
    const int32 oldCaret = fCaret;
    if (fAnchor >= offset)
        fAnchor += int32(line.size());
    if (fCaret >= offset)
        fCaret += int32(line.size());
    NoteEdit(this, platform::AccessibleChange::kTextInserted, offset, line);
    NoteCaret(this, oldCaret, fCaret);
    Invalidate();
}

void BTextView::Delete()
{
    _ReplaceSelection(std::string());
}

void BTextView::Delete(int32 start, int32 finish)
{
    platform::KillPoint();
    start = std::clamp(start, int32(0), TextLength());
    // Using start as the lower limit turns a reversed range into an empty one at start.
    finish = std::clamp(finish, start, TextLength());
    const std::string removed = fText.substr(size_t(start), size_t(finish - start));
    fText.erase(size_t(start), size_t(finish - start));
    _TextChanged(start);
    const int32 oldCaret = fCaret;
    NoteEdit(this, platform::AccessibleChange::kTextDeleted, start, removed);
    // Offsets behind the removed range move left by its length, those inside fall to its start and
    // those before stay. Deleting 2 to 5 takes 7 to 4, 3 to 2 and leaves 1 alone.
    auto shift = [start, finish](int32 offset) {
        if (offset >= finish)
            return offset - (finish - start);
        return std::min(offset, start);
    };
    fAnchor = shift(fAnchor);
    fCaret = shift(fCaret);
    NoteCaret(this, oldCaret, fCaret);
    Invalidate();
}

void BTextView::Select(int32 start, int32 finish)
{
    platform::KillPoint();
    start = std::clamp(start, int32(0), TextLength());
    finish = std::clamp(finish, start, TextLength());
    // Widens the range to whole characters, so that copying or replacing it cannot split one. In a
    // text of "a" and a two-byte character, selecting 0 to 2 becomes 0 to 3.
    while (start > 0 && IsContinuationByte(fText[size_t(start)]))
        start--;
    while (finish < TextLength() && IsContinuationByte(fText[size_t(finish)]))
        finish++;
    const int32 oldCaret = fCaret;
    fAnchor = start;
    fCaret = finish;
    NoteCaret(this, oldCaret, fCaret);
    _ScrollToCaret();
    Invalidate();
}

void BTextView::SelectAll()
{
    Select(0, TextLength());
}

// Puts the two ends in order, as fCaret lies before fAnchor after selecting leftwards. Either
// pointer may be null.
void BTextView::GetSelection(int32* start, int32* finish) const
{
    if (start != nullptr)
        *start = std::min(fAnchor, fCaret);
    if (finish != nullptr)
        *finish = std::max(fAnchor, fCaret);
}

void BTextView::MakeEditable(bool editable)
{
    if (editable != fEditable) {
        fEditable = editable;
        Invalidate();
    }
}

void BTextView::MakeSelectable(bool selectable)
{
    if (selectable != fSelectable) {
        fSelectable = selectable;
        // Collapses onto the caret, so no selection is left that the user could neither see nor
        // change.
        if (!selectable)
            fAnchor = fCaret;
        Invalidate();
    }
}

void BTextView::SetTextRect(BRect rect)
{
    fTextRect = rect;
    _ScrollToCaret();
    Invalidate();
}

void BTextView::SetTextColor(rgb_color color)
{
    fTextColor = color;
    Invalidate();
}

// Does nothing here. It is called once the text, caret and scroll position are already up to date.
void BTextView::Modified() { }

// Returning true tells KeyDown that Enter was dealt with; false lets the key go on to BView.
bool BTextView::EnterPressed()
{
    return false;
}

float BTextView::_Baseline() const
{
    BFont font;
    GetFont(&font);
    return CentredBaseline(font, fTextRect);
}

// Marks the widths after offset as stale. It must run after fText has changed, as it clamps to the
// new length, which also keeps fMeasured from exceeding the text.
void BTextView::_TextChanged(int32 offset)
{
    offset = std::clamp(offset, int32(0), TextLength());
    // Measuring resumes at fMeasured by decoding a character there, so it has to be the start of
    // one. Bytes inserted at offset may also have completed the character before it.
    while (offset > 0 && IsContinuationByte(fText[size_t(offset)]))
        offset--;
    fMeasured = std::min(fMeasured, offset);
}

// Gives the width of the text before offset, measuring only what changed since the last call. It
// takes the font cache's lock, which is not recursive, so the caller must not hold it.
float BTextView::_WidthTo(int32 offset) const
{
    BFont font;
    GetFont(&font);
    // Widths belong to one font; a change of font or size makes all of them stale.
    if (!(font == fMeasuredFont)) {
        fMeasuredFont = font;
        fMeasured = 0;
    }
    const int32 length = TextLength();
    // The size is compared too, because cutting off the tail leaves fMeasured equal to the length
    // with too many entries, and an empty text that was never measured has no entry 0 yet.
    if (fMeasured < length || fWidths.size() != size_t(length) + 1) {
        // Summed glyph by glyph in the order StringWidth sums them, so that
        // each width is exactly what measuring the text up to it gives.
        fWidths.resize(size_t(length) + 1);
        fWidths[0] = 0;
        const char* text = fText.c_str();
        const char* end = text + length;
        const char* next = text + fMeasured;
        float width = fWidths[size_t(fMeasured)];
        platform::FontCache& cache = platform::FontCache::Default();
        std::lock_guard<std::mutex> lock(cache.Lock());
        while (next < end) {
            const char* start = next;
            const platform::Glyph* glyph
                = cache.GlyphFor(font, platform::NextCodePoint(&next, end), 0);
            // Offsets inside a character get the width at its start. A one-byte character 6 wide
            // followed by a two-byte one 7 wide gives 0, 6, 6, 13.
            for (const char* inside = start + 1; inside < next; inside++)
                fWidths[size_t(inside - text)] = width;
            if (glyph != nullptr)
                width += glyph->advance;
            fWidths[size_t(next - text)] = width;
        }
        fMeasured = length;
    }
    return fWidths[size_t(std::clamp(offset, int32(0), length))];
}

// Turns an offset into a view coordinate: with the text rect at 4, a scroll of 150 and 160 of text
// before offset, the result is 14.
float BTextView::_XAt(int32 offset) const
{
    return fTextRect.left - fScroll + _WidthTo(offset);
}

int32 BTextView::_OffsetAt(float x) const
{
    // The first character whose middle lies right of x, or the end: widths
    // only grow along the text, so a binary search finds it.
    int32 low = 0, high = TextLength();
    while (low < high) {
        // Both low and high stay on character boundaries: middle steps back to the start of its
        // character and next lies past its end. With three characters 6 wide from 0, x = 8 is left
        // of 9, the middle of the second, but right of 3, the middle of the first, so the result
        // is 1.
        int32 middle = low + (high - low) / 2;
        while (middle > low && IsContinuationByte(fText[size_t(middle)]))
            middle--;
        const int32 next = _NextOffset(middle);
        if (x < (_XAt(middle) + _XAt(next)) / 2)
            high = middle;
        else
            low = next;
    }
    return low;
}

// Steps back one whole character, not one byte, and stays at 0 at the start.
int32 BTextView::_PreviousOffset(int32 offset) const
{
    if (offset <= 0)
        return 0;
    offset--;
    while (offset > 0 && IsContinuationByte(fText[size_t(offset)]))
        offset--;
    return offset;
}

int32 BTextView::_NextOffset(int32 offset) const
{
    if (offset >= TextLength())
        return TextLength();
    offset++;
    while (offset < TextLength() && IsContinuationByte(fText[size_t(offset)]))
        offset++;
    return offset;
}

// Moves the caret and, unless extend is set, brings the anchor along, which drops the selection.
// The offset is clamped but not aligned, so callers pass character boundaries.
void BTextView::_MoveCaret(int32 offset, bool extend)
{
    const int32 oldCaret = fCaret;
    fCaret = std::clamp(offset, int32(0), TextLength());
    if (!extend)
        fAnchor = fCaret;
    NoteCaret(this, oldCaret, fCaret);
    _ScrollToCaret();
    Invalidate();
}

// Replaces the selection and leaves the caret behind the new text. With nothing selected it
// inserts, and with an empty text it deletes. It checks neither fEditable nor calls Modified; that
// is up to the callers.
void BTextView::_ReplaceSelection(const std::string& text)
{
    platform::KillPoint();
    int32 start, finish;
    GetSelection(&start, &finish);
    const std::string removed = fText.substr(size_t(start), size_t(finish - start));
    fText.replace(size_t(start), size_t(finish - start), text);
    _TextChanged(start);
    const int32 oldCaret = fCaret;
    // Both ends are reset before _ScrollToCaret measures, as the old ones may lie beyond the
    // shortened text.
    fAnchor = fCaret = start + int32(text.size());
    NoteEdit(this, platform::AccessibleChange::kTextDeleted, start, removed);
    NoteEdit(this, platform::AccessibleChange::kTextInserted, start, text);
    NoteCaret(this, oldCaret, fCaret);
    _ScrollToCaret();
    Invalidate();
}

void BTextView::_ScrollToCaret()
{
    // One pixel is held back so that the caret still fits at the right edge, and the minimum of 1
    // covers a text rect with no width.
    const float width = std::fmax(fTextRect.Width() - 1, 1);
    const float x = _WidthTo(fCaret);
    // Scrolls just far enough: with 100 visible and the caret at 250, fScroll becomes 150.
    if (x - fScroll > width)
        fScroll = x - width;
    if (x - fScroll < 0)
        fScroll = x;
    // Closes the gap on the right after text was removed. If the text shrinks to 180 while fScroll
    // is 150, only 30 would show, so fScroll falls back to 80.
    const float textWidth = _WidthTo(TextLength());
    if (fScroll > 0 && textWidth - fScroll < width)
        fScroll = std::fmax(0, textWidth - width);
}

void BTextView::Draw(BRect)
{
    SetHighColor(ViewColor());
    FillRect(Bounds());

    const float baseline = _Baseline();
    int32 start, finish;
    GetSelection(&start, &finish);
    const bool showSelection = fSelectable && start != finish && IsFocus();
    if (showSelection) {
        SetHighColor(kSelection);
        // A BRect includes its right edge, so one is taken off: a selection from 10 to 22 fills
        // columns 10 to 21.
        FillRect(BRect(_XAt(start), fTextRect.top, _XAt(finish) - 1, fTextRect.bottom));
    }
    // Only the characters that show, with a margin for glyphs that reach
    // beyond their advance.
    BFont font;
    GetFont(&font);
    const float margin = Metrics(font).height;
    // _OffsetAt rounds to the nearest boundary and can skip a character that is partly in view, so
    // the range is widened by one character on each side.
    const int32 first = _PreviousOffset(_OffsetAt(Bounds().left - margin));
    const int32 last = _NextOffset(_OffsetAt(Bounds().right + margin));
    if (first < last) {
        SetHighColor(fTextColor);
        // Starting at the x of the first drawn character puts the part exactly where it would
        // stand if the whole line were drawn.
        DrawString(fText.c_str() + first, last - first, BPoint(_XAt(first), baseline));
    }

    // The caret shows only while typing would insert at it; a selection takes its place.
    if (IsFocus() && fEditable && start == finish) {
        // Widths are fractional, so the caret is set on a whole pixel to stay a sharp line.
        const float x = std::floor(_XAt(fCaret));
        const TextMetrics metrics = Metrics(font);
        Line(this, x, baseline - metrics.ascent, x, baseline + metrics.descent - 1, kBlack);
    }
}

void BTextView::MouseDown(BPoint where)
{
    if (!fSelectable)
        return;
    int32 buttons = B_PRIMARY_MOUSE_BUTTON;
    if (Window() != nullptr && Window()->CurrentMessage() != nullptr)
        Window()->CurrentMessage()->FindInt32("buttons", &buttons);
    if ((buttons & B_TERTIARY_MOUSE_BUTTON) != 0 && (buttons & B_PRIMARY_MOUSE_BUTTON) == 0) {
        // The middle button pastes the primary selection where it is pressed.
        if (!fEditable)
            return;
        if (!IsFocus())
            MakeFocus(true);
        // Collapses the selection first, including the one MakeFocus may just have made, so the
        // paste inserts at the pointer and replaces nothing.
        _MoveCaret(_OffsetAt(where.x), false);
        const std::string text = platform::ReadPrimaryText();
        _ReplaceSelection(OneLine(text.c_str(), int32(text.size())));
        Modified();
        return;
    }
    const bool wasFocus = IsFocus();
    // Must come before the caret is placed: gaining the focus selects everything, and the click
    // then overrides that.
    if (!wasFocus)
        MakeFocus(true);
    bigtime_t now = system_time();
    if (now - fLastClick < kDoubleClickTime) {
        // Forgets the click, so that a third quick one starts over as a single click.
        fLastClick = 0;
        SelectAll();
        return;
    }
    fLastClick = now;
    const bool extend = (CurrentModifiers(this) & B_SHIFT_KEY) != 0;
    _MoveCaret(_OffsetAt(where.x), extend);
    fSelecting = true;
    // Keeps pointer events coming after the pointer leaves the view, so a drag can go on outside
    // and its MouseUp still arrives to clear fSelecting.
    SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
}

void BTextView::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (!fSelecting)
        return;
    const int32 offset = _OffsetAt(where.x);
    // Moves within the same character are ignored, which avoids needless scrolling and redrawing.
    if (offset != fCaret)
        _MoveCaret(offset, true);
}

void BTextView::MouseUp(BPoint)
{
    if (fSelecting && fAnchor != fCaret) {
        // What the mouse selected becomes the primary selection.
        int32 start, finish;
        GetSelection(&start, &finish);
        platform::WritePrimaryText(fText.substr(size_t(start), size_t(finish - start)));
    }
    fSelecting = false;
}

void BTextView::KeyDown(const char* bytes, int32 numBytes)
{
    platform::KillPoint();
    if (numBytes < 1 || (!fSelectable && !fEditable)) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    const int32 modifiers = CurrentModifiers(this);
    const bool shift = (modifiers & B_SHIFT_KEY) != 0;
    const char key = bytes[0];

    if ((modifiers & B_COMMAND_KEY) != 0 && numBytes == 1) {
        // The byte may come as the letter or as its control code.
        const char letter = key >= 1 && key <= 26 ? char('a' + key - 1) : char(tolower(key));
        switch (letter) {
        case 'a':
            SelectAll();
            return;
        case 'c':
            Copy();
            return;
        case 'x':
            Cut();
            return;
        case 'v':
            Paste();
            return;
        default:
            BView::KeyDown(bytes, numBytes);
            return;
        }
    }

    int32 start, finish;
    GetSelection(&start, &finish);
    switch (key) {
    case B_LEFT_ARROW:
        // Without Shift, an arrow key on a selection only collapses it to the edge on that side;
        // the caret does not step any further.
        if (!shift && start != finish)
            _MoveCaret(start, false);
        else
            _MoveCaret(_PreviousOffset(fCaret), shift);
        return;
    case B_RIGHT_ARROW:
        if (!shift && start != finish)
            _MoveCaret(finish, false);
        else
            _MoveCaret(_NextOffset(fCaret), shift);
        return;
    case B_HOME:
    case B_UP_ARROW:
        _MoveCaret(0, shift);
        return;
    case B_END:
    case B_DOWN_ARROW:
        _MoveCaret(TextLength(), shift);
        return;
    case B_BACKSPACE:
        if (!fEditable)
            return;
        // With nothing selected, the anchor moves back over the previous character, so the
        // deletion below removes all its bytes. At the start of the text the ends stay equal and
        // Modified is not called.
        if (start == finish && start > 0)
            fAnchor = _PreviousOffset(fCaret);
        if (fAnchor != fCaret) {
            _ReplaceSelection(std::string());
            Modified();
        }
        return;
    case B_DELETE:
        if (!fEditable)
            return;
        // The same as for Backspace, but taking in the character after the caret.
        if (start == finish && finish < TextLength())
            fAnchor = _NextOffset(fCaret);
        if (fAnchor != fCaret) {
            _ReplaceSelection(std::string());
            Modified();
        }
        return;
    case B_ENTER:
        if (!EnterPressed())
            BView::KeyDown(bytes, numBytes);
        return;
    case B_TAB:
    case B_ESCAPE:
    case B_PAGE_UP:
    case B_PAGE_DOWN:
    case B_INSERT:
    case B_FUNCTION_KEY:
        BView::KeyDown(bytes, numBytes);
        return;
    default:
        break;
    }
    // The unsigned cast keeps the first byte of a multibyte character from looking negative and
    // being taken for a control code.
    if (uint8(key) < 0x20 || !fEditable) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    _ReplaceSelection(OneLine(bytes, numBytes));
    Modified();
}

void BTextView::MakeFocus(bool focus)
{
    // The window calls this for the view losing the focus after it has
    // moved the focus on, so always redraw.
    if (focus && !fSelectable && !fEditable)
        return;
    // Read before BView changes it, so that only a real gain selects the text and a repeated call
    // keeps the user's selection.
    const bool wasFocus = IsFocus();
    BView::MakeFocus(focus);
    if (focus && !wasFocus)
        SelectAll();
    // A focus change ends a drag, so later mouse moves do not extend the selection.
    fSelecting = false;
    Invalidate();
    // A text field draws its focus mark around this view.
    if (auto* field = dynamic_cast<BTextControl*>(Parent()))
        field->Invalidate();
}

void BTextView::GetPreferredSize(float* width, float* height)
{
    BFont font;
    GetFont(&font);
    if (width != nullptr)
        *width = std::ceil(_WidthTo(TextLength())) + 4;
    if (height != nullptr)
        *height = Metrics(font).height + 2;
}

void BTextView::Copy()
{
    int32 start, finish;
    GetSelection(&start, &finish);
    // An empty selection leaves the clipboard as it was.
    if (start != finish)
        platform::WriteClipboardText(fText.substr(size_t(start), size_t(finish - start)));
}

void BTextView::Cut()
{
    // In a read-only view Cut still copies, but removes nothing.
    if (!fEditable) {
        Copy();
        return;
    }
    int32 start, finish;
    GetSelection(&start, &finish);
    if (start == finish)
        return;
    // The copy comes first, since replacing the selection removes the text and collapses the
    // range.
    Copy();
    _ReplaceSelection(std::string());
    Modified();
}

void BTextView::Paste()
{
    if (!fEditable)
        return;
    const std::string text = platform::ReadClipboardText();
    _ReplaceSelection(OneLine(text.c_str(), int32(text.size())));
    Modified();
}
