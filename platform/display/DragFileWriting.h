// Writing a drag's image as a file, for the X11 and the Wayland drags alike:
// the view that started the drag writes it (B_COPY_TARGET), on the drag's
// worker thread, which waits until the view has handled the request.
#pragma once

#include <Messenger.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class DragFileStore;
class DragWorker;

// Has the view write the image as name in the folder that folderFd holds
// open (folder is its resolved path) and waits until it has handled that.
// True when a new, non-empty regular file of this user has that name there
// and the folder's path still leads to that folder.
bool WriteThroughView(
    const BMessenger& view, const std::string& folder, int folderFd, const std::string& name);

// Has the view write the image as a new file of the store's private folder,
// named after clipName, and keeps it there: the file's path, or "" when the
// folder cannot be opened or no such file came.
std::string WriteIntoStore(
    const BMessenger& view, DragFileStore& store, const std::string& clipName);

// A drag's file for the targets that ask for one (as a URI or a path):
// written once into the store, on the drag's worker, and given to every
// request, those that came while it was being written included. Display
// thread only; the write does not touch the object when it ends after it.
class DragFile {
public:
    // Runs with the file's path, or with "" when the request is refused:
    // the file could not be written, too many requests wait already, or
    // the drag ends first.
    using Answer = std::function<void(const std::string& path)>;
    // Runs a job on the display thread.
    using PostToDisplay = std::function<void(std::function<void()>)>;

    // worker and store outlive every job posted to the worker, and
    // postToDisplay may be run from the worker. The file is named after
    // the first 200 characters of clipName, with the extension that
    // programs which know formats only by it need.
    DragFile(DragWorker* worker, DragFileStore* store, const BMessenger& view,
        const std::string& clipName, PostToDisplay postToDisplay);
    DragFile(const DragFile&) = delete;
    DragFile& operator=(const DragFile&) = delete;

    // Answers at once once the file is written or has failed, else when
    // the write that the first request starts ends.
    void Ask(Answer answer);
    // Whether requests wait for the file.
    bool Waiting() const { return !fWaiting.empty(); }
    // Refuses the waiting requests: the owner's drag ends.
    void RefuseWaiting();

private:
    enum class State { kNone, kWriting, kReady, kFailed };

    void Done(const std::string& path);

    DragWorker* fWorker;
    DragFileStore* fStore;
    BMessenger fView;
    std::string fClipName;
    PostToDisplay fPostToDisplay;
    State fState = State::kNone;
    std::string fPath; // once written
    std::vector<Answer> fWaiting;
    // The end of the write finds the object through this, if it still lives.
    std::shared_ptr<DragFile*> fSelf;
};

} // namespace platform
