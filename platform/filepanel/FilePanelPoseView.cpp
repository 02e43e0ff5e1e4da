/*
 * Draws and drives a scrolling list of named rows, at most one of them selected. Clicks and
 * movement keys end in Select, which repaints the old and new rows, scrolls the new one into sight
 * and then tells the owner; opening a row goes out through a second callback. A row's place
 * follows from its index, the row height and the top inset, so painting, hit testing and scrolling
 * must keep to the same arithmetic. Widths are filled in lazily, and a change of the widest name,
 * the row count or the view's size has to be followed by new scroll bar ranges.
 */
#include "filepanel/FilePanelPoseView.h"

#include "interface/AccessibilityObserver.h"
#include "interface/controls/ControlLook.h"

#include <Font.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <ScrollBar.h>
#include <Window.h>

#include <strings.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr float kMarkWidth = 16;
constexpr float kTextInset = 26; // the name starts here, after the mark
constexpr float kTopInset = 2; // rows start below the frame line
constexpr rgb_color kFolderFill = { 246, 206, 96, 255 };
constexpr rgb_color kFolderEdge = { 150, 110, 30, 255 };
constexpr rgb_color kPageEdge = { 120, 120, 120, 255 };
constexpr rgb_color kListBackground = { 255, 255, 255, 255 };

bool NameBefore(const PoseEntry& a, const PoseEntry& b)
{
    if (a.isDirectory != b.isDirectory)
        return a.isDirectory;
    // The case-blind order comes first, so "apple" sorts before "Banana", where plain byte order
    // would put the capital first.
    int order = strcasecmp(a.name.c_str(), b.name.c_str());
    if (order != 0)
        return order < 0;
    return a.name < b.name; // names that differ only in case keep a fixed order
}

} // namespace

FilePanelPoseView::FilePanelPoseView(BRect frame, uint32 resizingMode)
    : BView(frame, "PoseView", resizingMode,
        B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS | B_FULL_UPDATE_ON_RESIZE)
{
    SetViewColor(kListBackground);
    SetLowColor(kListBackground);
    const look::TextMetrics metrics = look::Metrics(*be_plain_font);
    // At least 18 high, so the marks fit under a small font too, and the divisions by the row
    // height never meet zero.
    fRowHeight = std::max(18.0f, metrics.height + 4);
}

void FilePanelPoseView::SetScrollBars(BScrollBar* horizontal, BScrollBar* vertical)
{
    // Either bar may be null; the window passes a null horizontal one when that view is left out.
    fHorizontal = horizontal;
    fVertical = vertical;
    _UpdateScrollBars();
}

void FilePanelPoseView::AttachedToWindow()
{
    BView::AttachedToWindow();
    _UpdateScrollBars();
}

void FilePanelPoseView::SetEntries(std::vector<PoseEntry> entries)
{
    std::sort(entries.begin(), entries.end(), NameBefore);
    fEntries = std::move(entries);
    // The old index may lie beyond the new rows. It is reset directly and not through Select, so
    // onSelect is not called for a change of folder.
    fSelection = -1;
    if (auto* observer = CurrentAccessibilityObserver())
        observer->ViewChanged(this, AccessibleChange::kChildren);
    // New entries arrive unmeasured, and the widest name of the previous rows must not keep the
    // horizontal range wide.
    fContentWidth = 0;
    // Scrolled back before measuring, because _MeasureVisibleRows picks its rows from the current
    // bounds.
    ScrollTo(0, 0);
    _MeasureVisibleRows();
    _UpdateScrollBars();
    Invalidate();
}

bool FilePanelPoseView::_MeasureRows(int32 first, int32 last)
{
    // Callers pass raw row numbers, which may be -1 above the first row or lie past the end. With
    // no entries last becomes -1 and the loop does not run.
    first = std::max(first, int32(0));
    last = std::min(last, CountEntries() - 1);
    const float before = fContentWidth;
    for (int32 i = first; i <= last; i++) {
        PoseEntry& entry = fEntries[size_t(i)];
        if (entry.width < 0)
            entry.width = be_plain_font->StringWidth(entry.name.c_str());
        // The sum is the text's start, its width and 8 of space at the right: a name 100.2 wide
        // needs ceil(134.2) = 135.
        fContentWidth = std::max(fContentWidth, std::ceil(entry.width + kTextInset + 8));
    }
    return fContentWidth > before;
}

void FilePanelPoseView::_MeasureVisibleRows()
{
    const BRect bounds = Bounds();
    if (_MeasureRows(int32(std::floor((bounds.top - kTopInset) / fRowHeight)),
            int32(std::floor((bounds.bottom - kTopInset) / fRowHeight))))
        _UpdateScrollBars();
}

BRect FilePanelPoseView::RowFrame(int32 index) const
{
    // Spans the wider of view and content, so that a selection fill reaches both edges. While
    // scrolled right the left edge stays 0, and mark and name move with the content. With rows 18
    // high, row 3 runs from 2 + 54 = 56 to 73, and row 4 starts at 74.
    const BRect bounds = Bounds();
    const float top = kTopInset + index * fRowHeight;
    return BRect(std::min(bounds.left, 0.0f), top, std::max(bounds.right, fContentWidth),
        top + fRowHeight - 1);
}

void FilePanelPoseView::Select(int32 index)
{
    // Out-of-range indexes are pulled in and an empty list allows only -1, so key handling may
    // pass its results on without checks of its own.
    if (fEntries.empty())
        index = -1;
    else
        index = std::clamp(index, int32(-1), CountEntries() - 1);
    // Selecting the same row again does nothing: no repaint, no scrolling, no callback.
    if (index == fSelection)
        return;
    // The old row is marked for repainting while fSelection still names it.
    if (fSelection >= 0)
        Invalidate(RowFrame(fSelection));
    fSelection = index;
    if (fSelection >= 0) {
        Invalidate(RowFrame(fSelection));
        _ScrollToRow(fSelection);
    }
    if (auto* observer = CurrentAccessibilityObserver())
        observer->ViewChanged(this, AccessibleChange::kSelection);
    // Called last, when Selection() already gives the new row; -1 tells the owner that nothing is
    // selected.
    if (onSelect)
        onSelect(fSelection);
}

void FilePanelPoseView::_DrawMark(BRect row, bool isDirectory)
{
    const float x = row.left + 6;
    // Rounded down to keep the lines on whole coordinates: a row from 56 to 73 gives 64, and the
    // page then runs from 58 to 70.
    const float midY = std::floor((row.top + row.bottom) / 2);
    if (isDirectory) {
        // A folder: a tab on the top left of a wider body.
        BRect tab(x, midY - 6, x + 6, midY - 4);
        BRect body(x, midY - 4, x + kMarkWidth - 2, midY + 5);
        SetHighColor(kFolderFill);
        FillRect(tab);
        FillRect(body);
        SetHighColor(kFolderEdge);
        StrokeRect(body);
        StrokeLine(BPoint(x, midY - 6), BPoint(x + 6, midY - 6));
        StrokeLine(BPoint(x, midY - 6), BPoint(x, midY - 4));
        StrokeLine(BPoint(x + 6, midY - 6), BPoint(x + 7, midY - 5));
    } else {
        // A page with its top right corner folded.
        const float left = x + 2, right = x + 11, top = midY - 6, bottom = midY + 6;
        SetHighColor(kListBackground);
        FillRect(BRect(left, top, right, bottom));
        SetHighColor(kPageEdge);
        StrokeLine(BPoint(left, top), BPoint(right - 3, top));
        StrokeLine(BPoint(right - 3, top), BPoint(right, top + 3));
        StrokeLine(BPoint(right, top + 3), BPoint(right, bottom));
        StrokeLine(BPoint(right, bottom), BPoint(left, bottom));
        StrokeLine(BPoint(left, bottom), BPoint(left, top));
        StrokeLine(BPoint(right - 3, top), BPoint(right - 3, top + 3));
        StrokeLine(BPoint(right - 3, top + 3), BPoint(right, top + 3));
    }
}

void FilePanelPoseView::Draw(BRect updateRect)
{
    SetHighColor(kListBackground);
    FillRect(updateRect);
    // Only rows touched by the update are drawn. An update from y 40 to 80 with rows 18 high gives
    // floor(38 / 18) = 2 to floor(78 / 18) = 4.
    const int32 first
        = std::max(int32(0), int32(std::floor((updateRect.top - kTopInset) / fRowHeight)));
    const int32 last = std::min(
        CountEntries() - 1, int32(std::floor((updateRect.bottom - kTopInset) / fRowHeight)));
    // Rows scrolled into sight widen the horizontal range when their names
    // are the longest yet.
    if (_MeasureRows(first, last))
        _UpdateScrollBars();
    BFont font;
    GetFont(&font);
    for (int32 i = first; i <= last; i++) {
        BRect row = RowFrame(i);
        if (i == fSelection) {
            // The fill depends on the focus, which is why MakeFocus repaints the selected row.
            SetHighColor(IsFocus() ? look::kSelection : look::Tint(look::kPanel, 1.1f));
            FillRect(row);
        }
        _DrawMark(row, fEntries[i].isDirectory);
        look::DrawText(this, fEntries[i].name.c_str(), row.left + kTextInset,
            look::CentredBaseline(font, row), look::kText);
    }
    // A frame line on the view's edges, wherever it is scrolled to.
    SetHighColor(look::kShadow);
    StrokeRect(Bounds());
}

void FilePanelPoseView::MouseDown(BPoint where)
{
    if (!IsFocus())
        MakeFocus(true);
    int32 clicks = 1;
    if (Window() != nullptr && Window()->CurrentMessage() != nullptr)
        Window()->CurrentMessage()->FindInt32("clicks", &clicks);
    const int32 index = int32(std::floor((where.y - kTopInset) / fRowHeight));
    // The upper inset belongs to no row, and a click there or below the last row clears the
    // selection.
    if (where.y < kTopInset || index >= CountEntries()) {
        Select(-1);
        return;
    }
    // Compared before Select changes fSelection. A double click opens only a row that was already
    // selected, so two quick clicks on different rows merely select the second.
    const bool again = index == fSelection;
    Select(index);
    if (clicks >= 2 && again && onOpen)
        onOpen(index);
}

void FilePanelPoseView::KeyDown(const char* bytes, int32 numBytes)
{
    if (numBytes < 1) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    // A page is the rows that fit less one, which stays in sight for orientation: a height of 179
    // with rows 18 high gives 9 - 1 = 8. In a very low view it is still one row.
    const int32 page = std::max(int32(1), int32(Bounds().Height() / fRowHeight) - 1);
    switch (bytes[0]) {
    case B_UP_ARROW:
        // With nothing selected, Up and Down both start at the first row; at the ends they stay
        // put instead of wrapping round.
        Select(fSelection <= 0 ? 0 : fSelection - 1);
        break;
    case B_DOWN_ARROW:
        Select(fSelection < 0 ? 0 : std::min(fSelection + 1, CountEntries() - 1));
        break;
    case B_HOME:
        Select(0);
        break;
    case B_END:
        Select(CountEntries() - 1);
        break;
    case B_PAGE_UP:
        Select(std::max(int32(0), fSelection - page));
        break;
    case B_PAGE_DOWN:
        // With no selection the page counts from row 0, not from -1.
        Select(std::min(CountEntries() - 1, std::max(int32(0), fSelection) + page));
        break;
    case B_ENTER:
        // A folder opens; for a file Enter confirms through the default button.
        if (fSelection >= 0 && fEntries[fSelection].isDirectory && onOpen)
            onOpen(fSelection);
        else
            BView::KeyDown(bytes, numBytes);
        break;
    default:
        BView::KeyDown(bytes, numBytes);
        break;
    }
}

void FilePanelPoseView::MakeFocus(bool focus)
{
    BView::MakeFocus(focus);
    if (fSelection >= 0)
        Invalidate(RowFrame(fSelection));
}

void FilePanelPoseView::FrameResized(float width, float height)
{
    BView::FrameResized(width, height);
    _MeasureVisibleRows();
    // Needed even when no name was measured, because the ranges and proportions depend on the
    // view's size as well.
    _UpdateScrollBars();
}

void FilePanelPoseView::_UpdateScrollBars()
{
    const BRect bounds = Bounds();
    const float viewHeight = bounds.Height() + 1;
    const float viewWidth = bounds.Width() + 1;
    // The inset is counted above and below the rows: 100 rows of 18 make 1804, and a view 200 high
    // can then scroll by 1604.
    const float contentHeight = kTopInset * 2 + CountEntries() * fRowHeight;
    if (fVertical != nullptr) {
        const float max = std::max(0.0f, contentHeight - viewHeight);
        fVertical->SetRange(0, max);
        fVertical->SetProportion(contentHeight <= viewHeight ? 1.0f : viewHeight / contentHeight);
        fVertical->SetSteps(fRowHeight, std::max(fRowHeight, viewHeight - fRowHeight));
        // When content shrinks or the view grows, a value beyond the new end is pulled back so the
        // view does not stay scrolled past its rows.
        if (fVertical->Value() > max)
            fVertical->SetValue(max);
    }
    if (fHorizontal != nullptr) {
        const float max = std::max(0.0f, fContentWidth - viewWidth);
        fHorizontal->SetRange(0, max);
        fHorizontal->SetProportion(fContentWidth <= viewWidth ? 1.0f : viewWidth / fContentWidth);
        fHorizontal->SetSteps(10, std::max(10.0f, viewWidth - 20));
        if (fHorizontal->Value() > max)
            fHorizontal->SetValue(max);
    }
}

void FilePanelPoseView::_ScrollToRow(int32 index)
{
    if (index < 0)
        return;
    const BRect bounds = Bounds();
    const float top = RowFrame(index).top;
    const float bottom = top + fRowHeight - 1;
    float y = bounds.top;
    // Moves no further than needed. The first row goes to 0 and not to its own top, so the inset
    // above it shows again.
    if (top < bounds.top)
        y = index == 0 ? 0 : top;
    else if (bottom > bounds.bottom)
        y = bottom - bounds.Height();
    if (y == bounds.top)
        return;
    // Moving the bar scrolls the view it targets and keeps the two in step; scrolling the view
    // directly is for a view without a bar.
    if (fVertical != nullptr)
        fVertical->SetValue(y);
    else
        ScrollTo(bounds.left, y);
}

} // namespace platform
