/*
 * Gets one drag's image written as a file once and hands its path to whoever asked for it. The
 * first request queues a single job on the worker thread, which sends the view a B_COPY_TARGET and
 * checks the file that results. The path then goes through the post callback to the display
 * thread, which settles the state and answers the queue. State and queue are touched only there,
 * so they need no lock; the job works on copies and reaches the object through a weak pointer.
 */
#include "display/DragFileWriting.h"

#include "display/DragFileStore.h"
#include "display/DragWorker.h"

#include <AppDefs.h>
#include <Entry.h>
#include <Message.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// How long the worker waits for the view to take and to handle the
// B_COPY_TARGET (an alert it shows waits for the user).
constexpr bigtime_t kDeliveryTimeout = 5000000;
constexpr bigtime_t kHandledTimeout = 120000000;

// Requests for a drag's file that may wait for it at once; more are
// refused.
constexpr size_t kMaxWaiting = 64;

// The ref of a folder given by its absolute path.
entry_ref FolderRef(const std::string& folder)
{
    // The root has no parent to split off, so "." names it; "/a" splits into "/" and "a", "/a/b"
    // into "/a" and "b".
    if (folder == "/")
        return entry_ref("/", ".");
    const size_t up = folder.rfind('/');
    return entry_ref(up == 0 ? "/" : folder.substr(0, up), folder.substr(up + 1));
}

} // namespace

bool WriteThroughView(
    const BMessenger& view, const std::string& folder, int folderFd, const std::string& name)
{
    struct stat before;
    if (fstat(folderFd, &before) != 0)
        return false;
    BMessage copy(B_COPY_TARGET);
    entry_ref directory = FolderRef(folder);
    copy.AddRef("directory", &directory);
    copy.AddString("name", name);
    BMessage reply;
    if (view.SendMessage(&copy, &reply, kDeliveryTimeout, kHandledTimeout) != B_OK)
        return false;
    struct stat now, file;
    // The view writes by path while the file is looked up through the descriptor, so both must
    // lead to the same device and inode. AT_SYMLINK_NOFOLLOW makes a link under that name fail the
    // regular-file test.
    return stat(folder.c_str(), &now) == 0 && now.st_dev == before.st_dev
        && now.st_ino == before.st_ino
        && fstatat(folderFd, name.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(file.st_mode)
        && file.st_size > 0 && file.st_uid == geteuid();
}

std::string WriteIntoStore(
    const BMessenger& view, DragFileStore& store, const std::string& clipName)
{
    if (store.Open() != B_OK)
        return "";
    const std::string name = store.NewFileName(clipName);
    if (!WriteThroughView(view, store.FolderForWriting(), store.FolderFd(), name))
        return "";
    store.Keep(name);
    return store.Folder() + "/" + name;
}

DragFile::DragFile(DragWorker* worker, DragFileStore* store, const BMessenger& view,
    const std::string& clipName, PostToDisplay postToDisplay)
    : fWorker(worker)
    , fStore(store)
    , fView(view)
    , fClipName(clipName.substr(0, 200))
    , fPostToDisplay(std::move(postToDisplay))
    , fSelf(std::make_shared<DragFile*>(this))
{
}

void DragFile::Ask(Answer answer)
{
    if (fState == State::kReady || fState == State::kFailed) {
        answer(fPath);
        return;
    }
    if (fWaiting.size() >= kMaxWaiting) {
        answer("");
        return;
    }
    fWaiting.push_back(std::move(answer));
    if (fState == State::kWriting)
        return;
    fState = State::kWriting;

    std::weak_ptr<DragFile*> self = fSelf;
    PostToDisplay post = fPostToDisplay;
    BMessenger view = fView;
    DragFileStore* store = fStore;
    std::string clipName = fClipName;
    fWorker->Post([post, self, view, store, clipName] {
        const std::string path = WriteIntoStore(view, *store, clipName);
        post([self, path] {
            // The pointer has expired if the object was destroyed during the write; the path is
            // then dropped.
            if (std::shared_ptr<DragFile*> file = self.lock())
                (*file)->Done(path);
        });
    });
}

void DragFile::RefuseWaiting()
{
    std::vector<Answer> waiting;
    // Swapped out first: an answer that calls Ask again during a write joins the emptied queue,
    // not the vector being walked.
    waiting.swap(fWaiting);
    for (const Answer& answer : waiting)
        answer("");
}

void DragFile::Done(const std::string& path)
{
    fPath = path;
    fState = path.empty() ? State::kFailed : State::kReady;
    std::vector<Answer> waiting;
    waiting.swap(fWaiting);
    for (const Answer& answer : waiting)
        answer(fPath);
}

} // namespace platform
