// The storage kit's test seam (what a seam is: KernelTestingSeams.h),
// implemented in storage/AtomicFileWriter.cpp.
#pragma once

namespace platform {

// Saving a file (AtomicFileWriter): the hook runs at each of these steps of
// every save, on the saving thread, until it is set back to null, so that a
// test can swap the folder between two steps or end the process there.
enum class SaveStep {
    kNewFileOpened, // the new file is open, nothing is written yet
    kBeforeNaming, // all is written; the new file is about to get a name
    kBeforeReplacing, // the new file has its hidden name; the rename is next
};
void SetSaveStepHook(void (*hook)(SaveStep step));

} // namespace platform
