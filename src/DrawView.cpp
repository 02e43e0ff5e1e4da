// The canvas: the image shown, and the press-and-hold drag of it to a file
// manager.
#include "DrawView.h"

#include "clsMainWindow.h"
#include "ImageFile.h"

#include <AppDefs.h>
#include <Entry.h>
#include <Message.h>
#include <MessageRunner.h>
#include <Messenger.h>
#include <TranslatorRoster.h>

#include <cstring>

DrawView::DrawView(BRect rect, const char* name, uint32 res, uint32 flags)
    : BView(rect, name, res, flags)
    , drag_to_tracker(false)
    , messagerunner(nullptr)
    , press_point(-1, -1)
    , image(nullptr)
{
}

DrawView::~DrawView()
{
    delete messagerunner;
}

void DrawView::Draw(BRect rect)
{
    if (image == nullptr)
        return;
    SetDrawingMode(B_OP_OVER);
    DrawBitmap(image, rect, rect);
}

void DrawView::MouseDown(BPoint point)
{
    drag_to_tracker = true;
    press_point = point;
    BMessage dragStart('drat');
    dragStart.AddPoint("point", point);
    // A runner still pending from an earlier press would start a drag at that
    // press's place; the new press replaces it.
    delete messagerunner;
    messagerunner = new BMessageRunner(BMessenger(this), &dragStart, 250000, 1);
}

void DrawView::MouseUp(BPoint /*point*/)
{
    drag_to_tracker = false;
}

void DrawView::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case B_COPY_TARGET: {
        // The image's lock is the drawing's until it ends.
        clsMainWindow* window = dynamic_cast<clsMainWindow*>(Window());
        if (window != nullptr && window->DrawingRuns())
            window->WaitForDrawing(message);
        else
            GetTrackerResponse(message);
        break;
    }
    case 'drat': {
        // One of an earlier press, still queued when this press came, would
        // start the drag where the mouse no longer is; it leaves the latest
        // press's runner alone.
        BPoint point;
        if (message->FindPoint("point", &point) == B_OK && point == press_point)
            DragToTracker(point);
        break;
    }
    default:
        BView::MessageReceived(message);
        break;
    }
}

void DrawView::DragToTracker(BPoint point)
{
    delete messagerunner;
    messagerunner = nullptr;
    if (!drag_to_tracker)
        return;
    drag_to_tracker = false;
    if (image == nullptr)
        return;
    if (image->ColorSpace() != B_RGB32 && image->ColorSpace() != B_RGBA32)
        return;

    // The layer's bitmaps come from a non-throwing allocation: a bitmap that
    // cannot be made is null.
    BBitmap* drag_bitmap = new BBitmap(image->Bounds(), B_RGBA32);
    if (drag_bitmap == nullptr)
        return;
    if (drag_bitmap->Bits() == nullptr || drag_bitmap->BytesPerRow() != image->BytesPerRow()) {
        delete drag_bitmap;
        return;
    }
    const int32 height = image->Bounds().IntegerHeight() + 1;
    const int32 row_bytes = image->BytesPerRow();
    memcpy(drag_bitmap->Bits(), image->Bits(), size_t(row_bytes) * height);
    const int32 area = height * (image->Bounds().IntegerWidth() + 1);
    uint8* pixel = static_cast<uint8*>(drag_bitmap->Bits());
    for (int32 i = 0; i < area; i++, pixel += 4)
        pixel[3] = 127;

    BMessage drag(B_SIMPLE_DATA);
    drag.AddInt32("be:actions", B_COPY_TARGET);
    drag.AddString("be:filetypes", "application/octet-stream");
    drag.AddString("be:types", "application/octet-stream");
    drag.AddString("be:clip_name", "Whirligram Bitmap");
    DragMessage(&drag, drag_bitmap, B_OP_BLEND, point, nullptr);
}

void DrawView::GetTrackerResponse(BMessage* message)
{
    if (image == nullptr)
        return;
    entry_ref directory;
    const char* name;
    if (!FindFolderAndName(message, &directory, &name))
        return;
    // The reply comes from another program: it may name only a plain file
    // in a folder, never a path that climbs out of it or the folder itself.
    if (name[0] == '\0' || strcmp(name, ".") == 0 || strcmp(name, "..") == 0
        || strchr(name, '/') != nullptr)
        return;
    BEntry folder(&directory, true);
    if (folder.InitCheck() != B_OK || !folder.IsDirectory())
        return;

    // The file appears only when the whole image is in it, so a dropped
    // file is always exactly one TGA image; and a drop never writes over a
    // file that is there, whoever named it.
    platform::AtomicFileWriter writer(
        &directory, name, platform::AtomicFileWriter::Existing::kKeep);
    WriteImageFile(image, writer,
        [](BBitmapStream* stream, BPositionIO* file) {
            return BTranslatorRoster::Default()->Translate(
                stream, nullptr, nullptr, file, 'TGA ', 0, nullptr);
        },
        { nullptr, "Could not drop image to Tracker.", true });
}
