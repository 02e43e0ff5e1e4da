/*
 * Reads an export's target from a message and resets the offscreen image through its raw bytes.
 */
#include "ImageFile.h"

bool FindFolderAndName(const BMessage* message, entry_ref* directory, const char** name)
{
    *name = nullptr;
    return message->FindRef("directory", directory) == B_OK
        && message->FindString("name", name) == B_OK && *name != nullptr;
}

void FillImageGrey(BBitmap* image)
{
    // B_RGB32 keeps blue first in memory and alpha last.
    const uint8 pixel[4] = { kImageGrey.blue, kImageGrey.green, kImageGrey.red, 255 };
    // Bounds are inclusive: 0 to 500 makes 501 pixels.
    const int32 width = image->Bounds().IntegerWidth() + 1;
    const int32 height = image->Bounds().IntegerHeight() + 1;
    const int32 rowBytes = image->BytesPerRow();
    for (int32 y = 0; y < height; y++) {
        for (int32 x = 0; x < width; x++)
            image->SetBits(pixel, 4, y * rowBytes + x * 4, B_RGB32);
    }
}
