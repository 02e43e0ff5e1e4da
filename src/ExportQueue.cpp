// Saving the image, and the saves and drops that wait for a drawing.
#include "ExportQueue.h"

#include "clsMainWindow.h"
#include "DrawView.h"
#include "ImageFile.h"

#include <AppDefs.h>
#include <AtomicFileWriter.h>
#include <Entry.h>
#include <Message.h>
#include <TranslatorRoster.h>

#include <cstring>

namespace {

const uint32 kWriteWaitingExports = 'Wexp';

} // namespace

ExportWriter::ExportWriter(clsMainWindow* window)
    : BHandler("export writer")
    , fWindow(window)
{
}

void ExportWriter::MessageReceived(BMessage* message)
{
    if (message->what == kWriteWaitingExports)
        fWindow->WriteWaitingExports();
    else
        BHandler::MessageReceived(message);
}

// #pragma mark - clsMainWindow

void clsMainWindow::WaitForDrawing(BMessage* message)
{
    BMessage* kept = CurrentMessage() == message ? DetachCurrentMessage() : new BMessage(*message);
    if (kept != nullptr)
        waiting_exports.emplace_back(kept);
}

void clsMainWindow::WriteWaitingExportsNext()
{
    if (waiting_exports.empty())
        return;
    BMessage write(kWriteWaitingExports);
    if (export_writer == nullptr || PostMessage(&write, export_writer) != B_OK)
        WriteWaitingExports();
}

void clsMainWindow::WriteWaitingExports()
{
    // A drawing started since (Draw! pressed right after Stop) holds the
    // image again: they wait for its end.
    if (DrawingRuns())
        return;
    // Taken out first: an alert of a failed save runs while others may come.
    std::vector<std::unique_ptr<BMessage>> exports;
    exports.swap(waiting_exports);
    for (const std::unique_ptr<BMessage>& message : exports) {
        if (message->what == B_COPY_TARGET) {
            if (Drawing != nullptr)
                Drawing->GetTrackerResponse(message.get());
        } else {
            SaveImage(message.get());
        }
    }
}

void clsMainWindow::SaveImage(BMessage* message)
{
    const void* idData = nullptr;
    ssize_t idSize = 0;
    if (message->FindData("translator_id", B_RAW_TYPE, &idData, &idSize) != B_OK)
        return;
    // A shorter item cannot hold a translator id: treat it as missing.
    if (idData == nullptr || idSize < ssize_t(sizeof(translator_id)))
        return;
    int32 format;
    if (message->FindInt32("translator_format", &format) != B_OK)
        return;
    entry_ref directory;
    const char* name;
    if (!FindFolderAndName(message, &directory, &name))
        return;

    translator_id id;
    memcpy(&id, idData, sizeof id);

    // The image goes to a new file beside the target, which replaces the
    // target (keeping its permissions) only once the translator has written
    // all of it: a failed save leaves the old file as it was.
    platform::AtomicFileWriter writer(&directory, name);
    WriteImageFile(Drawing->image, writer,
        [id, format](BBitmapStream* stream, BPositionIO* file) {
            return BTranslatorRoster::Default()->Translate(
                id, stream, nullptr, file, uint32(format));
        },
        { "Could not create file.", "Could not save the image.", false });
}
