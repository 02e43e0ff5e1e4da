// BTextView: an editable line of text with a caret and a selection.
//
// It holds UTF-8 text; offsets are byte offsets that always fall on
// character boundaries. Editing keys: typing, Backspace, Delete, Left/Right
// (by character), Home/End, with Shift extending the selection; Ctrl+A
// selects everything, Ctrl+C, Ctrl+X and Ctrl+V go through the display's
// clipboard. The mouse places the caret and selects by dragging (double
// click selects everything). A text view that is not editable can still
// be selected unless made unselectable too. Text longer than the view
// scrolls sideways to keep the caret in sight.
//
// Widths are measured once per character and kept with the text, so that a
// click, a caret step or a typed character costs little more in a line of
// a hundred thousand characters (a paste can bring any amount) than in a
// short one, and only the part that shows is drawn.
//
// This view edits one line: a line break typed or pasted is dropped.
// FIXME: multi-line text, word wrap and undo are not supported.
//
// Thread: the window's thread, or any thread holding its lock.
#pragma once

#include <View.h>

#include <string>
#include <vector>

class BTextView : public BView {
public:
    BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
        uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BTextView() override;

    void SetText(const char* text);
    void SetText(const char* text, int32 length);
    const char* Text() const { return fText.c_str(); }
    int32 TextLength() const { return int32(fText.size()); }

    // Inserts at the caret (replacing the selection), or at offset.
    void Insert(const char* text);
    void Insert(int32 offset, const char* text, int32 length);
    // Deletes the selection, or the bytes from start to finish.
    void Delete();
    void Delete(int32 start, int32 finish);

    void Select(int32 start, int32 finish);
    void SelectAll();
    void GetSelection(int32* start, int32* finish) const;

    void MakeEditable(bool editable = true);
    bool IsEditable() const { return fEditable; }
    void MakeSelectable(bool selectable = true);
    bool IsSelectable() const { return fSelectable; }

    // The area the text is laid out in, in the view's coordinates.
    void SetTextRect(BRect rect);
    BRect TextRect() const { return fTextRect; }

    // Where the character at a byte offset starts, and the offset nearest
    // an x, in the view's coordinates (for those who read the text out).
    float XAtOffset(int32 offset) const { return _XAt(offset); }
    int32 OffsetAtX(float x) const { return _OffsetAt(x); }

    // Colours of the text and of the field behind it.
    void SetTextColor(rgb_color color);

    // Called after every change the user makes to the text.
    virtual void Modified();
    // Called when Enter is typed. True when the view used it; the default
    // answers false and Enter goes on to the window (its default button).
    virtual bool EnterPressed();

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MakeFocus(bool focus = true) override;
    void GetPreferredSize(float* width, float* height) override;

    void Copy();
    void Cut();
    void Paste();

private:
    int32 _OffsetAt(float x) const;
    float _XAt(int32 offset) const;
    int32 _PreviousOffset(int32 offset) const;
    int32 _NextOffset(int32 offset) const;
    void _MoveCaret(int32 offset, bool extend);
    void _ReplaceSelection(const std::string& text);
    void _ScrollToCaret();
    float _Baseline() const;
    // The text's width up to offset, as StringWidth gives it.
    float _WidthTo(int32 offset) const;
    // The text changed from offset on: widths from there are measured again.
    void _TextChanged(int32 offset);

    std::string fText;
    int32 fAnchor = 0; // where the selection started
    int32 fCaret = 0; // where it ends; the caret is drawn here
    bool fEditable = true;
    bool fSelectable = true;
    bool fSelecting = false;
    BRect fTextRect;
    float fScroll = 0;
    rgb_color fTextColor = { 0, 0, 0, 255 };
    bigtime_t fLastClick = 0;
    // fWidths[i] is the width of the text's first i bytes in fMeasuredFont
    // (a byte inside a character has its start's), for i up to fMeasured,
    // a character boundary; the rest is measured when next needed.
    mutable std::vector<float> fWidths;
    mutable int32 fMeasured = 0;
    mutable BFont fMeasuredFont;
};
