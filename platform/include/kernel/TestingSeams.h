// The layer's test seams: switches that make a rare failure happen on
// demand, so that tests reach the paths that handle it (no memory for a
// window, no thread to be had, a file panel of another make), and one that
// sets what otherwise follows the machine (the threads of a chain of
// strokes). They are
// the only functions of the layer that exist for tests alone, and they are
// all here, so a reader sees at once what a test may bend.
//
// The program never calls them; nothing but tests does. Each switch is
// process-wide and thread-safe, fires as often as it says and then is off,
// and changes nothing until it fires. Each is implemented beside the code
// it bends (interface/FailureSwitch.cpp, kernel/Thread.cpp,
// filepanel/FilePanelWindow.cpp, storage/AtomicFileWriter.cpp,
// interface/painter/ChainStroker.cpp).
#pragma once

#include <SupportDefs.h>

namespace platform {

// Creation of windows, views and bitmaps: the creation after `skip` further
// ones of that kind yields null from new, as if memory had run out (the
// classes' operator new does not throw), once.
enum class AllocationKind { kWindow, kView, kBitmap };
void FailNextAllocation(AllocationKind kind, int32 skip = 0);
// Clears every allocation switch.
void ClearAllocationFailures();

// Threads: the next `count` calls of spawn_thread fail with
// B_NO_MORE_THREADS. 0 switches it off.
void FailNextSpawns(int32 count);

// The file panel: the next panel made leaves out the view of that name
// ("text view", "cancel button" or "HScrollBar"), as a panel of another
// make might, so that code adapting the panel's window must fall back.
void OmitViewFromNextFilePanel(const char* name);
// The next file panel's window gets this content size instead of its own.
void SetNextFilePanelSize(float width, float height);

// Saving a file (AtomicFileWriter): the hook runs at each of these steps of
// every save, on the saving thread, until it is set back to null, so that a
// test can swap the folder between two steps or end the process there.
enum class SaveStep {
    kNewFileOpened, // the new file is open, nothing is written yet
    kBeforeNaming, // all is written; the new file is about to get a name
    kBeforeReplacing, // the new file has its hidden name; the rename is next
};
void SetSaveStepHook(void (*hook)(SaveStep step));

// Chains of strokes (StrokeChain.h) are drawn on count threads, the
// caller's among them, whatever the cores (1 to 8); 0 goes back to one
// thread for each core the process may use. Stays until changed.
void SetStrokeChainThreads(int32 count);

} // namespace platform
