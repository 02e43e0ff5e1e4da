// The private folder where a drag leaves the image for drop targets that
// take only a file's URI (text/uri-list, a text/plain path): they copy or
// open the file, so it must outlive the drop, but only until the next drag.
//
// The folder is $XDG_RUNTIME_DIR/whirligram-<pid> or, without a usable
// runtime folder, whirligram-<pid> in <cache>/whirligram; it is made mode
// 0700, and one that exists is used only when it is a real folder of this
// user that nobody else may enter. Opening it also removes the folders that
// earlier runs left behind when they ended without cleaning up. The
// destructor removes the folder with what is in it. Used by one thread (the
// drag's worker).
#pragma once

#include <SupportDefs.h>

#include <string>

namespace platform {

class DragFileStore {
public:
    DragFileStore() = default;
    ~DragFileStore();
    DragFileStore(const DragFileStore&) = delete;
    DragFileStore& operator=(const DragFileStore&) = delete;

    // Makes or finds the folder; B_OK when it is there and open.
    status_t Open();
    const std::string& Folder() const { return fFolder; }
    int FolderFd() const { return fFolderFd; }
    // Removes every file in the folder; before the folder is made, removes
    // the folders of ended runs (once).
    void Clear();

    // The folder that holds the private folders of all runs.
    static std::string BaseFolder();

private:
    std::string fFolder;
    int fFolderFd = -1;
    bool fStaleRemoved = false;
};

} // namespace platform
