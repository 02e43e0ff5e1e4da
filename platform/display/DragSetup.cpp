/*
 * Converts a drag request into the setup that a display's drag works from, moving the pixels out
 * of the request when they are complete.
 */
#include "display/DragSetup.h"

#include "display/Display.h"

#include <algorithm>

namespace platform {

void FillFromRequest(DragRequest& request, DragSetup* setup)
{
    setup->width = request.imageWidth;
    setup->height = request.imageHeight;
    // Multiplied as size_t, since int32 could overflow; a 10 by 10 image needs 400 bytes.
    if (setup->width > 0 && setup->height > 0
        && size_t(setup->width) * size_t(setup->height) * 4 <= request.imagePixels.size())
        setup->imagePixels = std::move(request.imagePixels);
    setup->blend = request.mode == B_OP_BLEND;
    setup->offsetX = int32(request.offset.x);
    setup->offsetY = int32(request.offset.y);
    const char* clipName = nullptr;
    if (request.message.FindString("be:clip_name", &clipName) == B_OK && clipName && *clipName)
        setup->fileName = clipName;
    else
        setup->fileName = "untitled";
    // A slash would split the name into folders: "a/b" becomes "a-b".
    std::replace(setup->fileName.begin(), setup->fileName.end(), '/', '-');
    setup->replyTo = request.replyTo;
}

} // namespace platform
