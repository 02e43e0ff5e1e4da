// What a drag out of the program shows and offers, for the X11 and the
// Wayland drags alike; each display's drag adds the handle of the window the
// drag starts from. The display fills it on the caller's thread and hands
// it to the drag on the display thread.
#pragma once

#include <Messenger.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

namespace platform {

class DragFileStore;
class DragWorker;
struct DragRequest;

struct DragSetup {
    std::vector<uint8> imagePixels; // B, G, R, A, straight alpha
    int32 width = 0, height = 0;
    bool blend = false; // shown half transparent
    int32 offsetX = 0, offsetY = 0; // the pointer's place inside the image
    std::string fileName; // proposed to the target
    BMessenger replyTo; // receives B_COPY_TARGET
    BMessenger sourceWindow; // receives the B_MOUSE_UP that ends the drag
    // The display's; both outlive every job posted to the worker.
    DragWorker* worker = nullptr;
    DragFileStore* fileStore = nullptr;
};

// Fills in what the request says: the image (its pixels taken from the
// request when the size is positive and there are as many as it says,
// else none), the pointer's place inside it, the name proposed for its file
// (the clip's, without slashes; "untitled" when it has none) and where the
// target's reply goes.
void FillFromRequest(DragRequest& request, DragSetup* setup);

} // namespace platform
