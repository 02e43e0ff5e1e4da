// platform::AtomicFileWriter: writes a file so that it is replaced only when
// all of it has been written.
//
// The folder is opened once, when the writer is made, and every later step
// (making the new file, naming it, renaming it over the target, removing it,
// syncing the folder) is taken relative to that open folder, never by its
// path again: a folder renamed, or swapped for a link to somewhere else,
// while a save runs cannot make the save write or replace a file elsewhere.
//
// It makes a new file in the target's folder and hands it out as a BFile to
// write to: an unnamed one (O_TMPFILE) where the file system allows, so that
// a save killed half-way leaves nothing behind, or else a hidden one beside
// the target. Commit() syncs it to disk, gives it the permission bits of the
// file it replaces (or 0666 less the process's mask for a new file), renames
// it over the target in one step and syncs the folder. If Commit() is not
// called, or fails, the new file is removed and the target is left as it
// was: a failed save never destroys the file it was to replace.
//
// Only a regular file (or a new name) is ever a target. A target that is a
// symbolic link is written through: the regular file it names is replaced
// and the link stays. A link that leads nowhere, and a target (or the file
// a link names) that is a device, a FIFO or a socket, are refused.
//
// Replacing a file takes two steps (naming the new file, then renaming it
// over the target), so a save killed between them leaves the new file
// under a hidden name, ".<target>.<process>-<number>.part". Each writer
// removes such leftovers from its folder when it is made: only regular
// files of that pattern that belong to this user and whose process is gone.
//
// A folder that lets no new file be made but holds a target that may be
// written (a shared folder, say) still works: the writer then keeps what is
// written in memory and Commit() writes it over the target in place, having
// first reserved the room for it, so a full disk or a translation that
// fails still leaves the target untouched.
//
// With Existing::kKeep the writer never replaces anything: a target name
// that is taken (by a file, a folder or a link, even a dangling one) fails
// InitCheck() with B_FILE_EXISTS, and Commit() creates the name in one step
// that fails with B_FILE_EXISTS if something took the name meanwhile. The
// folder is then resolved as the kernel resolves it ("a/link/.." is not
// "a"), and there is no in-place fallback. A drop uses this, so that
// whatever another program names, no file is ever written over.
//
// InitCheck() fails when the folder does not let a file be made there
// (B_PERMISSION_DENIED, B_ENTRY_NOT_FOUND, B_READ_ONLY_DEVICE, ...), when the
// name is longer than a file name may be (B_NAME_TOO_LONG), when the target
// exists but may not be written (B_PERMISSION_DENIED: replacing a read-only
// file by renaming over it would get round its protection), when the target
// is a folder (B_IS_A_DIRECTORY) or another kind of file that is not a
// regular one (B_NOT_ALLOWED). Used by one thread.
//
//     platform::AtomicFileWriter writer(&directoryRef, name);
//     if (writer.InitCheck() != B_OK) -> "Could not create file."
//     status = roster->Translate(id, &stream, nullptr, writer.File(), type);
//     if (status == B_OK) status = writer.Commit();
//     if (status != B_OK) -> "Could not save the image." (target untouched)
#pragma once

#include <Entry.h>
#include <File.h>

#include <string>

class BDirectory;

namespace platform {

class AtomicFileWriter {
public:
    enum class Existing { kReplace, kKeep };

    // The target is `name` in the folder that `directory` references.
    AtomicFileWriter(
        const entry_ref* directory, const char* name, Existing existing = Existing::kReplace);
    AtomicFileWriter(const BDirectory* directory, const char* name);
    explicit AtomicFileWriter(const char* targetPath);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    status_t InitCheck() const { return fStatus; }
    // Where to write: the new file, open and empty (or the memory buffer of
    // the in-place case); null when InitCheck failed.
    BPositionIO* File();
    // Renames the new file over the target. After a success the writer is
    // done; after a failure the new file is gone and the target untouched.
    status_t Commit();
    // Gives up: removes the new file (also done by the destructor).
    void Abort();

    const std::string& TargetPath() const { return fTarget; }

private:
    void Open(std::string folder, const char* name);
    status_t ResolveTarget();
    int OpenUnnamed();
    int OpenNamed();

    status_t LinkUnnamed();
    status_t CommitInPlace();
    status_t RenameOverTarget();
    void RemoveTemporary();

    BFile fFile;
    int fDescriptor = -1; // fFile's, borrowed: an unnamed file is linked through it
    BMallocIO fBuffer;
    bool fInPlace = false;
    bool fUnnamed = false; // fFile has no name until Commit links it
    int fFolder = -1; // the open folder of the target and the new file, owned
    std::string fLeaf; // the target's name in fFolder
    std::string fTarget; // the target's path, as shown to people
    std::string fTemporary; // the new file's name in fFolder, while it has one
    status_t fStatus = B_NO_INIT;
    bool fHaveTargetMode = false;
    mode_t fTargetMode = 0;
    bool fKeepExisting = false;
};

} // namespace platform
