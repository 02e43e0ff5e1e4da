// Writing a drag's image as a file, for the X11 and the Wayland drags alike:
// the view that started the drag writes it (B_COPY_TARGET), on the drag's
// worker thread, which waits until the view has handled the request.
#pragma once

#include <Messenger.h>

#include <string>

namespace platform {

class DragFileStore;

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

} // namespace platform
