// The private folder where a drag leaves the image for drop targets that
// take only a file's URI (text/uri-list, a text/plain path): they copy or
// open the file, some of them long after the drop (after asking their user,
// or when a view opens it again), so each file lives until the program
// ends; only the last few drags' files are kept.
//
// The folder is whirligram-<pid> in a base folder: $XDG_RUNTIME_DIR, or
// without a usable one <cache>/whirligram (/tmp/whirligram when HOME is not
// set either). A base folder is used only when it is a real folder (not a
// link) of this user that nobody else may enter; another user could read
// or swap what is in it otherwise. Without such a base the folder is a new
// one of its own in /tmp. The folder is made mode 0700, and one that exists
// is used only when it is a real folder of this user. Opening it also
// removes the folders that earlier runs left behind when they ended without
// cleaning up. Files are written through the folder's descriptor
// (FolderForWriting), so nothing that happens to its path can send them
// elsewhere. The destructor removes the folder with what is in it. Used by
// one thread (the drag's worker).
#pragma once

#include <SupportDefs.h>

#include <deque>
#include <string>

namespace platform {

class DragFileStore {
public:
    // The drags whose files are kept.
    static constexpr size_t kKeptFiles = 8;

    DragFileStore() = default;
    ~DragFileStore();
    DragFileStore(const DragFileStore&) = delete;
    DragFileStore& operator=(const DragFileStore&) = delete;

    // Makes or finds the folder; B_OK when it is there and open.
    status_t Open();
    // The folder's path, as targets are told it.
    const std::string& Folder() const { return fFolder; }
    // A path that leads to the open folder itself (through /proc), or the
    // folder's path where there is no such path.
    const std::string& FolderForWriting() const { return fWritePath; }
    int FolderFd() const { return fFolderFd; }

    // A name for the next drag's file, after clipName, with ".tga": free in
    // the folder and unlike any name it gave before, so that a target that
    // copies the file never finds the one of an earlier drop in its way.
    std::string NewFileName(const std::string& clipName);
    // Keeps the file of that name, and removes the oldest one kept beyond
    // kKeptFiles.
    void Keep(const std::string& name);
    // Before the folder is made, removes the folders of ended runs (once).
    void RemoveLeftovers();

private:
    // The base folder's descriptor and path, made where needed; -1 when no
    // candidate is ours and private.
    int OpenBase(std::string* path);

    std::string fFolder;
    std::string fWritePath;
    int fFolderFd = -1;
    bool fStaleRemoved = false;
    std::deque<std::string> fKept;
    std::string fLastStamp;
    int fSameStampCount = 0;
};

} // namespace platform
