// Offered to the kits above (OFFERS in this kit's CMakeLists.txt).
// The file panel's list of a folder's entries ("PoseView").
//
// Shows one row per entry, folders first and then files, each group sorted
// by name without regard to case, with a folder or page mark before the
// name. A click selects a row, a double click or Enter on a row opens it,
// the arrow keys, Home, End, Page Up and Page Down move the selection. The
// view drives the two scroll bars it is given: their ranges follow the
// number of rows, the longest name shown so far and the view's size. Names
// are measured only when their rows come into sight, so that a folder of
// many thousand entries costs no more to show than the rows on screen.
//
// The owner (the panel's window) learns of selections and openings through
// the two callbacks, called in the window's thread. Thread: the window's,
// or under its lock.
#pragma once

#include <View.h>

#include <functional>
#include <string>
#include <vector>

class BScrollBar;

namespace platform {

struct PoseEntry {
    std::string name;
    bool isDirectory = false;
    // The name's width in the view's font; below zero until it is measured.
    float width = -1;
};

class FilePanelPoseView : public BView {
public:
    FilePanelPoseView(BRect frame, uint32 resizingMode);

    void SetScrollBars(BScrollBar* horizontal, BScrollBar* vertical);
    // Replaces the rows (sorting them); nothing is selected afterwards.
    void SetEntries(std::vector<PoseEntry> entries);
    const std::vector<PoseEntry>& Entries() const { return fEntries; }
    int32 CountEntries() const { return int32(fEntries.size()); }
    // -1 for none.
    int32 Selection() const { return fSelection; }
    void Select(int32 index);
    // The row's frame in the view's coordinates.
    BRect RowFrame(int32 index) const;
    float RowHeight() const { return fRowHeight; }

    std::function<void(int32)> onSelect;
    std::function<void(int32)> onOpen;

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void FrameResized(float width, float height) override;
    void AttachedToWindow() override;
    void MakeFocus(bool focus = true) override;

private:
    void _UpdateScrollBars();
    // Measures the names of rows first to last that are not measured yet;
    // true when the widest name so far grew.
    bool _MeasureRows(int32 first, int32 last);
    void _MeasureVisibleRows();
    void _ScrollToRow(int32 index);
    void _DrawMark(BRect row, bool isDirectory);

    std::vector<PoseEntry> fEntries;
    int32 fSelection = -1;
    float fRowHeight = 18;
    float fContentWidth = 0;
    BScrollBar* fHorizontal = nullptr;
    BScrollBar* fVertical = nullptr;
};

} // namespace platform
