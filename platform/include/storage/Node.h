// BNode: an open file-system node (a file, a folder or a link). It holds a
// file descriptor from SetTo until Unset or destruction. BFile and
// BDirectory build on it. A node is used by one thread at a time.
#pragma once

#include <Entry.h>
#include <StorageDefs.h>

#include <sys/stat.h>

class BDirectory;

class BNode {
public:
    BNode();
    explicit BNode(const entry_ref* ref);
    explicit BNode(const char* path);
    BNode(const BDirectory* directory, const char* path);
    virtual ~BNode();
    BNode(const BNode&) = delete;
    BNode& operator=(const BNode&) = delete;

    // B_OK when the node is open; otherwise why it is not (B_NO_INIT before
    // any SetTo, B_ENTRY_NOT_FOUND, B_PERMISSION_DENIED, ...).
    status_t InitCheck() const;

    status_t SetTo(const entry_ref* ref);
    status_t SetTo(const char* path);
    status_t SetTo(const BDirectory* directory, const char* path);
    void Unset();

    status_t GetStat(struct stat* outStat) const;
    // The permission bits (07777) of the node.
    status_t GetPermissions(mode_t* permissions) const;
    status_t SetPermissions(mode_t permissions);

    // The descriptor, or -1 when the node is not open. It stays the node's.
    int FileDescriptor() const { return fFd; }

protected:
    // Opens `path` relative to `directoryFd` (AT_FDCWD for the working
    // folder) with the C library's `openFlags`, keeping the descriptor.
    status_t OpenAt(int directoryFd, const char* path, int openFlags, mode_t createMode = 0666);
    void SetStatus(status_t status) { fStatus = status; }

    int fFd = -1;
    status_t fStatus = B_NO_INIT;
};
