// Saving the image through a translator and answering a drop: the files
// written, the requests refused, and the alerts shown.
#include "ProgramHarness.h"

#include <Alert.h>
#include <algorithm>
#include <Bitmap.h>
#include <Button.h>
#include <CheckBox.h>
#include <Entry.h>
#include <TextControl.h>
#include <Translator.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <vector>

using programtest::RunningProgram;
using programtest::WaitFor;
namespace fs = std::filesystem;

namespace {

// Checks what the running program leaves on disk when it is asked to save its image or to answer a
// drop. Save requests go to the window and name the translator that encodes them, while drop
// replies go to the canvas and end as TGA files. The tests send these messages through the Export
// fixture, then compare names and bytes in a temporary Folder and look for an alert among the
// application's windows. Order matters: a file may be read only after the message has been
// handled, so the tests first wait for Handle, a marker message or the alert.
const translator_id kPngTranslator = 1; // the roster's first built-in translator

// A translator that writes a little and then fails, as one that runs out of
// disk space would.
class FailingTranslator : public BTranslator {
public:
    const char* TranslatorName() const override { return "Failing"; }
    const char* TranslatorInfo() const override { return "fails after writing"; }
    int32 TranslatorVersion() const override { return 100; }
    const translation_format* InputFormats(int32* count) const override
    {
        *count = 1;
        return &fIn;
    }
    const translation_format* OutputFormats(int32* count) const override
    {
        *count = 1;
        return &fOut;
    }
    // Declines whatever it is shown, so the roster cannot pick this translator by looking at data;
    // the tests reach it by its id alone.
    status_t Identify(
        BPositionIO*, const translation_format*, BMessage*, translator_info*, uint32) override
    {
        return B_NO_TRANSLATOR;
    }
    status_t Translate(
        BPositionIO*, const translator_info*, BMessage*, uint32, BPositionIO* destination) override
    {
        // The bytes go out before the error is returned. A save that wrote straight into the
        // user's file would therefore damage it, which FailedSaveLeavesTheOldFileAsItWas would
        // notice.
        destination->Write("partial", 7);
        return B_IO_ERROR;
    }

private:
    translation_format fIn { B_TRANSLATOR_BITMAP, B_TRANSLATOR_BITMAP, 0.5f, 0.5f,
        "image/x-be-bitmap", "bits" };
    // The type code must stay equal to the 'FAIL' format that the failing-save cases ask for.
    translation_format fOut { 'FAIL', B_TRANSLATOR_BITMAP, 0.5f, 0.5f, "image/x-fail", "failing" };
};

translator_id FailingTranslatorId()
{
    // A function-local static runs its initialiser once, so the translator joins the process-wide
    // roster at the first call and later calls return the same id.
    static translator_id id = [] {
        translator_id added = 0;
        BTranslatorRoster::Default()->AddTranslator(new FailingTranslator, &added);
        return added;
    }();
    return id;
}

// A fresh directory for one test, deleted with everything in it when the object goes. Starting
// empty is what lets tests compare Names() with an exact list and so catch stray files too.
class Folder {
public:
    Folder()
    {
        // mkdtemp replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/whirligram-export-XXXXXX";
        fPath = mkdtemp(pattern);
    }
    ~Folder() { fs::remove_all(fPath); }
    const std::string& Path() const { return fPath; }
    std::string File(const std::string& name) const { return fPath + "/" + name; }
    entry_ref Ref() const
    {
        entry_ref ref;
        get_ref_for_path(fPath.c_str(), &ref);
        return ref;
    }
    // Lists the entries in whatever order the file system gives them, so a test that expects more
    // than one name must sort first.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fPath))
            names.push_back(entry.path().filename());
        return names;
    }

private:
    std::string fPath;
};

// A file that cannot be opened reads as an empty string, so tests that index into the result check
// its size beforehand.
std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& text)
{
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the program is asked to touch it.
    std::ofstream(path, std::ios::binary) << text;
}

// Builds a complete, valid save request; the tests for bad requests start from one and remove a
// field.
BMessage SaveRequest(const entry_ref& directory, const char* name, translator_id id, uint32 format)
{
    BMessage request('sfpl');
    request.AddRef("directory", &directory);
    request.AddString("name", name);
    // The id travels as raw bytes, so its length is part of what makes a request valid; a shorter
    // field is tried in IncompleteSaveRequestsAreIgnored.
    request.AddData("translator_id", B_RAW_TYPE, &id, sizeof id);
    request.AddInt32("translator_format", int32(format));
    return request;
}

BMessage DropReply(const entry_ref& directory, const char* name)
{
    BMessage reply(B_COPY_TARGET);
    reply.AddRef("directory", &directory);
    reply.AddString("name", name);
    return reply;
}

// Decodes a PNG file into 8-bit RGB.
bool ReadPng(const std::string& path, int* width, int* height, std::vector<uint8>* rgb)
{
    png_image image = {};
    // libpng's simplified interface requires a zeroed structure with the version set before the
    // first call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // The output format has to be chosen after the header is read and before the size is computed,
    // because PNG_IMAGE_SIZE depends on it: 501 by 504 pixels at 3 bytes each make 757512 bytes.
    image.format = PNG_FORMAT_RGB;
    rgb->resize(PNG_IMAGE_SIZE(image));
    *width = int(image.width);
    *height = int(image.height);
    // A row stride of 0 means tightly packed rows, which the offset (y * 501 + x) * 3 used by the
    // tests relies on.
    return png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) != 0;
}

class Export : public ::testing::Test {
protected:
    // The alert now shown, if any.
    BAlert* Alert()
    {
        for (int32 i = 0; i < be_app->CountWindows(); i++) {
            if (auto* alert = dynamic_cast<BAlert*>(be_app->WindowAt(i)))
                return alert;
        }
        return nullptr;
    }
    // Waits for an alert, returns its text and presses its only button.
    std::string DismissAlert()
    {
        BAlert* alert = nullptr;
        if (!WaitFor([&] { return (alert = Alert()) != nullptr; }, 5000))
            return "(no alert)";
        // The alert is a window with a thread of its own, so it must be locked while its views are
        // read. Text and label are copied before Invoke, since the press makes the alert go away.
        alert->Lock();
        std::string text = alert->Text();
        std::string button = alert->ButtonAt(0)->Label();
        alert->ButtonAt(0)->Invoke();
        alert->Unlock();
        fLastButton = button;
        // Waiting until the alert is gone keeps the next request from finding this one and taking
        // its text for its own.
        EXPECT_TRUE(WaitFor([&] { return Alert() == nullptr; }, 5000)) << "the alert stays";
        return text;
    }
    // Sends a request and, if an alert comes up for it, dismisses it.
    std::string SendExpectingAlert(const BMessage& message, BHandler* target = nullptr)
    {
        BMessage copy(message);
        // Posted without waiting for it to be handled, because the alert it brings up must be
        // dismissed from this same thread. A null target leaves the message to the window itself.
        program.window->PostMessage(&copy, target);
        return DismissAlert();
    }
    void SendToCanvas(const BMessage& message)
    {
        BMessage copy(message);
        program.window->PostMessage(&copy, program.window->Drawing);
        // The marker is queued behind the drop in the same window, so once it is handled the drop
        // has been taken up. While a drawing runs, the drop may still be waiting for the image at
        // that point, and its file is not yet there.
        program.Handle('tmrk');
    }

    // Members are destroyed in reverse order, so the folder is removed before the program object
    // goes. A test that needs files written during quitting has to call Quit() itself and read
    // them in its body.
    RunningProgram program;
    Folder folder;
    std::string fLastButton;
};

TEST_F(Export, SaveWritesTheWholeImageInTheChosenFormat)
{
    ASSERT_TRUE(program.DrawAndWait());
    program.Handle(SaveRequest(folder.Ref(), "curve", kPngTranslator, B_PNG_FORMAT));
    EXPECT_EQ(Alert(), nullptr);
    EXPECT_EQ(folder.Names(), std::vector<std::string> { "curve" }) << "no extension is added";
    int width = 0, height = 0;
    std::vector<uint8> rgb;
    ASSERT_TRUE(ReadPng(folder.File("curve"), &width, &height, &rgb));
    EXPECT_EQ(width, 501);
    EXPECT_EQ(height, 504);
    // The file holds the image's pixels, the hidden column and rows too.
    BBitmap* image = program.window->Drawing->image;
    const uint8* bits = static_cast<const uint8*>(image->Bits());
    int differ = 0;
    for (int y = 0; y < 504; y++) {
        for (int x = 0; x < 501; x++) {
            // A bitmap row takes 501 * 4 = 2004 bytes, and a pixel is stored blue, green, red,
            // unused, so p[2] is compared with the PNG's first byte. For x = 2, y = 1 the offsets
            // are 2012 in the bitmap and 1509 in the PNG data.
            const uint8* p = bits + y * 2004 + x * 4;
            const uint8* q = &rgb[(y * 501 + x) * 3];
            differ += p[2] == q[0] && p[1] == q[1] && p[0] == q[2] ? 0 : 1;
        }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(image, program.window->Drawing->image) << "the image was not handed back";
}

TEST_F(Export, SaveReplacesAnExistingFileKeepingItsPermissions)
{
    // The old file is made far larger than the PNG will be, so the size check below fails if any
    // of its tail survives the save.
    Write(folder.File("old.png"), std::string(2000000, 'x'));
    chmod(folder.File("old.png").c_str(), 0640);
    program.Handle(SaveRequest(folder.Ref(), "old.png", kPngTranslator, B_PNG_FORMAT));
    const std::string contents = Contents(folder.File("old.png"));
    // A PNG file starts with one non-ASCII byte followed by the letters PNG, hence the comparison
    // from position 1.
    EXPECT_EQ(contents.compare(1, 3, "PNG"), 0);
    EXPECT_LT(contents.size(), 100000u);
    struct stat info;
    ASSERT_EQ(stat(folder.File("old.png").c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permission bits, including set-id and
    // sticky.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(folder.Names().size(), 1u);
}

TEST_F(Export, IncompleteSaveRequestsAreIgnored)
{
    const entry_ref ref = folder.Ref();
    const translator_id id = kPngTranslator;
    std::vector<BMessage> requests;
    for (const char* missing : { "translator_id", "translator_format", "directory", "name" }) {
        BMessage request = SaveRequest(ref, "never", id, B_PNG_FORMAT);
        // Each request lacks exactly one field, so a handler that forgot to check that field would
        // be caught by its own case.
        request.RemoveName(missing);
        requests.push_back(request);
    }
    BMessage shortId('sfpl');
    // All four fields are present here, but the id has only 2 bytes. Finding the field is not
    // enough; its size has to be checked as well.
    shortId.AddData("translator_id", B_RAW_TYPE, &id, 2);
    shortId.AddInt32("translator_format", int32(B_PNG_FORMAT));
    shortId.AddRef("directory", &ref);
    shortId.AddString("name", "never");
    requests.push_back(shortId);
    for (const BMessage& request : requests) {
        program.Handle(request);
        EXPECT_EQ(Alert(), nullptr);
    }
    EXPECT_TRUE(folder.Names().empty());
}

TEST_F(Export, SavesThatCannotMakeTheFileSayTheyCannotCreateIt)
{
    entry_ref missing;
    get_ref_for_path((folder.Path() + "/no/such/folder").c_str(), &missing);
    // Opening a FIFO for writing normally blocks until a reader comes. A save that tried it would
    // hang the window, and DismissAlert would give up with "(no alert)".
    ASSERT_EQ(mkfifo(folder.File("pipe").c_str(), 0600), 0);
    const struct {
        const char* what;
        entry_ref directory;
        std::string name;
    } cases[] = {
        { "a missing folder", missing, "x.png" },
        { "a name longer than a file name may be", folder.Ref(), std::string(256, 'n') },
        { "a FIFO where the file would go", folder.Ref(), "pipe" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SendExpectingAlert(
                      SaveRequest(c.directory, c.name.c_str(), kPngTranslator, B_PNG_FORMAT)),
            "Could not create file.");
        EXPECT_EQ(fLastButton, "OK");
        // The pipe is there from the start, so it is the one name expected after every case;
        // anything else would be a leftover of a failed save.
        EXPECT_EQ(folder.Names(), std::vector<std::string> { "pipe" });
    }
    struct stat info;
    ASSERT_EQ(lstat(folder.File("pipe").c_str(), &info), 0);
    // Still a FIFO, so the save did not put a regular file in its place.
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(Export, FailedSaveLeavesTheOldFileAsItWas)
{
    // One way for the translation to fail. The same old file serves all cases, so each must leave
    // it intact for the next.
    struct Case {
        translator_id id;
        uint32 format;
    };
    const Case cases[] = {
        { FailingTranslatorId(), 'FAIL' }, // writes a little, then fails
        { kPngTranslator, 'FAIL' }, // a format the translator does not write
        { 9999, B_PNG_FORMAT }, // no such translator
    };
    Write(folder.File("keep.png"), "old contents");
    for (const Case& c : cases) {
        EXPECT_EQ(SendExpectingAlert(SaveRequest(folder.Ref(), "keep.png", c.id, c.format)),
            "Could not save the image.");
        EXPECT_EQ(Contents(folder.File("keep.png")), "old contents");
        EXPECT_EQ(folder.Names(), std::vector<std::string> { "keep.png" });
    }
}

TEST_F(Export, SaveDuringADrawingWritesTheFinishedImage)
{
    program.Locked([](clsMainWindow* w) {
        w->int_rad->SetText("249");
        w->angle->SetValue(B_CONTROL_OFF);
    });
    program.Handle(DRAW_BUTTON);
    // Without this wait the save could arrive before the tracing has begun, and the test would not
    // cover a save in mid-drawing.
    ASSERT_TRUE(program.WaitUntilTracing());
    program.Handle(SaveRequest(folder.Ref(), "during.png", kPngTranslator, B_PNG_FORMAT));
    // threadID returns to 0 when no drawing is under way, so the second save certainly sees the
    // finished picture.
    ASSERT_TRUE(WaitFor(
        [&] { return program.Locked([](clsMainWindow* w) { return w->threadID == 0; }); }, 60000));
    program.Handle(SaveRequest(folder.Ref(), "after.png", kPngTranslator, B_PNG_FORMAT));
    // The same pixels through the same translator give the same bytes, so a half-drawn image in
    // the first file would show as a difference.
    EXPECT_EQ(Contents(folder.File("during.png")), Contents(folder.File("after.png")));
}

// The longest drawing holds the image for the best part of a second: a save
// and a drop that come meanwhile wait for its end, and Stop, pressed while
// they wait, is handled at once. The files then hold the picture as the
// stop left it, whole.
TEST_F(Export, StopWhileASaveAndADropWaitForTheLongestDrawingIsHandledAtOnce)
{
    program.Locked([](clsMainWindow* w) {
        w->int_rad->SetText("249");
        w->angle->SetValue(B_CONTROL_OFF);
    });
    program.Handle(DRAW_BUTTON);
    ASSERT_TRUE(program.WaitUntilTracing());
    // Posted, not handled, since this save has to wait for the drawing and the test must go on to
    // press Stop meanwhile.
    program.Post(SaveRequest(folder.Ref(), "stopped.png", kPngTranslator, B_PNG_FORMAT));
    SendToCanvas(DropReply(folder.Ref(), "stopped.tga"));
    const auto start = std::chrono::steady_clock::now();
    program.Handle(STOP_DRAWING);
    const auto handled = std::chrono::steady_clock::now() - start;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The stopped drawing's last blocks of strokes are rasterised before
    // Stop returns, many times slower under a sanitizer.
    const auto bound = std::chrono::milliseconds(400);
#else
    // Far below the length of the drawing, so a Stop that had to wait for its natural end could
    // not pass.
    const auto bound = std::chrono::milliseconds(50);
#endif
    EXPECT_LT(handled, bound) << "Stop waited for the drawing";
    EXPECT_EQ(program.DrawLabel(), "Draw!");

    program.Handle('tmrk'); // after the files are written
    EXPECT_EQ(Alert(), nullptr);
    int width = 0, height = 0;
    std::vector<uint8> rgb;
    ASSERT_TRUE(ReadPng(folder.File("stopped.png"), &width, &height, &rgb));
    EXPECT_EQ(width, 501);
    EXPECT_EQ(height, 504);
    const std::string tga = Contents(folder.File("stopped.tga"));
    ASSERT_GE(tga.size(), 18u);
    // A TGA header is 18 bytes long, with the width at bytes 12 and 13 and the height at 14 and
    // 15, low byte first. For 501 the bytes are 245 and 1: 245 + 256 = 501.
    EXPECT_EQ(uint8(tga[12]) | uint8(tga[13]) << 8, 501);
    EXPECT_EQ(uint8(tga[14]) | uint8(tga[15]) << 8, 504);
    // Nothing draws after the stop, so a new save gives the picture to compare with. A file
    // written before the last strokes landed would differ from it.
    program.Handle(SaveRequest(folder.Ref(), "after.png", kPngTranslator, B_PNG_FORMAT));
    EXPECT_EQ(Contents(folder.File("stopped.png")), Contents(folder.File("after.png")))
        << "the saved picture is not the one the stop left";
}

// Quitting ends the drawing; the save the user asked for before is still
// written, whole.
TEST_F(Export, QuittingWhileASaveWaitsForTheDrawingStillWritesIt)
{
    program.Locked([](clsMainWindow* w) {
        w->int_rad->SetText("249");
        w->angle->SetValue(B_CONTROL_OFF);
    });
    program.Handle(DRAW_BUTTON);
    ASSERT_TRUE(program.WaitUntilTracing());
    program.Post(SaveRequest(folder.Ref(), "quit.png", kPngTranslator, B_PNG_FORMAT));
    // The request is still pending when the quit begins, so the file can appear only if the
    // shutdown lets the save finish.
    program.Quit();
    EXPECT_EQ(AppReturnValue, 0);
    int width = 0, height = 0;
    std::vector<uint8> rgb;
    ASSERT_TRUE(ReadPng(folder.File("quit.png"), &width, &height, &rgb));
    EXPECT_EQ(width, 501);
    EXPECT_EQ(height, 504);
}

TEST_F(Export, DropWritesTheImageAsTgaAndNeverOverAFileThatIsThere)
{
    ASSERT_TRUE(program.DrawAndWait());
    SendToCanvas(DropReply(folder.Ref(), "drop.tga"));
    const std::string tga = Contents(folder.File("drop.tga"));
    ASSERT_GE(tga.size(), 18u);
    EXPECT_EQ(uint8(tga[12]) | uint8(tga[13]) << 8, 501);
    EXPECT_EQ(uint8(tga[14]) | uint8(tga[15]) << 8, 504);
    EXPECT_NE(program.window->Drawing->image, nullptr);

    // Whoever names a file that is there, it stays as it was, and the drop
    // says nothing (as for any file it cannot create).
    Write(folder.File("old.tga"), "old contents");
    SendToCanvas(DropReply(folder.Ref(), "old.tga"));
    // This file was written by the program itself a moment ago, yet it is protected like any
    // other; the bytes kept in tga prove that it was not rewritten.
    SendToCanvas(DropReply(folder.Ref(), "drop.tga"));
    EXPECT_EQ(Alert(), nullptr);
    EXPECT_EQ(Contents(folder.File("old.tga")), "old contents");
    EXPECT_EQ(Contents(folder.File("drop.tga")), tga);
    std::vector<std::string> names = folder.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "drop.tga", "old.tga" }));
}

TEST_F(Export, DropRepliesThatNameNoPlainFileAreRefused)
{
    const entry_ref ref = folder.Ref();
    Write(folder.File("plain"), "a file");
    entry_ref fileAsFolder;
    // A plain file given as the directory, so the name is acceptable but nothing can be created
    // beneath it.
    get_ref_for_path(folder.File("plain").c_str(), &fileAsFolder);
    // The empty name and the dot names denote no file of their own, and a name with a slash would
    // lead out of the folder the reply gives.
    std::vector<BMessage> replies = { DropReply(ref, ""), DropReply(ref, "."), DropReply(ref, ".."),
        DropReply(ref, "sub/x.tga"), DropReply(ref, "/tmp/x.tga"),
        DropReply(fileAsFolder, "x.tga") };
    BMessage noName(B_COPY_TARGET);
    noName.AddRef("directory", &ref);
    replies.push_back(noName);
    BMessage noFolder(B_COPY_TARGET);
    noFolder.AddString("name", "x.tga");
    replies.push_back(noFolder);
    BMessage otherCode = DropReply(ref, "x.tga");
    // Directory and name are both valid here, so the message code alone has to make the canvas
    // ignore it.
    otherCode.what = 'DDCQ';
    replies.push_back(otherCode);
    for (const BMessage& reply : replies) {
        SendToCanvas(reply);
        EXPECT_EQ(Alert(), nullptr);
    }
    EXPECT_EQ(folder.Names(), std::vector<std::string> { "plain" });
    EXPECT_EQ(Contents(folder.File("plain")), "a file");
}

} // namespace
