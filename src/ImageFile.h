// The offscreen image's grey ground and how the image is written to a file,
// shared by the window's save and the canvas's drop.
#pragma once

#include "Alerts.h"

#include <AtomicFileWriter.h>
#include <Bitmap.h>
#include <BitmapStream.h>
#include <Entry.h>
#include <GraphicsDefs.h>
#include <Message.h>

// The colour of an empty image.
constexpr rgb_color kImageGrey = { 216, 216, 216, 255 };

// Paints every pixel of the image grey, one whole pixel at a time at its byte
// offset. Not under the image's lock, even while a drawing runs: SetBits
// stores each pixel as one atomic 32-bit store, and the drawing reads and
// writes its pixels the same way, so the worst that can happen is that a
// stroke made at the same moment stays or vanishes, which is what clearing
// during a drawing means anyway.
void FillImageGrey(BBitmap* image);

// The folder and the file name that a save panel's message or a drop
// target's reply names; false when either is missing.
bool FindFolderAndName(const BMessage* message, entry_ref* directory, const char** name);

// What an export tells the user when it fails; a null text says nothing.
struct ExportAlerts {
    const char* cannotCreate; // the writer could not make the new file
    const char* cannotWrite; // the translation or the commit failed
    // A name taken while the image was written (by a writer that keeps
    // what is there) is a file that could not be made: a drop does not
    // report it.
    bool quietWhenNameTaken;
};

// Writes *image through translate(stream, file) into the writer's new file,
// under the image's lock so that a running drawing is finished first and
// the file holds a whole picture, and then lets the file replace (or take)
// its name; a failure removes the new file before the user hears of it.
template<typename Translate>
void WriteImageFile(BBitmap*& image, platform::AtomicFileWriter& writer, Translate&& translate,
    const ExportAlerts& alerts)
{
    if (writer.InitCheck() != B_OK) {
        if (alerts.cannotCreate != nullptr)
            ShowInfoAlert(nullptr, alerts.cannotCreate, "OK");
        return;
    }
    status_t status;
    {
        const bool locked = image->Lock();
        BBitmapStream stream(image);
        status = translate(&stream, writer.File());
        stream.DetachBitmap(&image);
        if (locked)
            image->Unlock();
    }
    if (status == B_OK)
        status = writer.Commit();
    if (status != B_OK && !(alerts.quietWhenNameTaken && status == B_FILE_EXISTS)) {
        writer.Abort();
        if (alerts.cannotWrite != nullptr)
            ShowInfoAlert(nullptr, alerts.cannotWrite, "OK");
    }
}
