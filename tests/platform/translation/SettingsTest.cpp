/*
 * Checks that the settings files steer the built-in translators, that unusable files lead to the
 * defaults, and that TranslatorSettings writes what it can read back. Most tests put a file into
 * the fixture's private configuration folder, translate a test image and look at the bytes. A file
 * rewritten between two translations must count for the second one, with no restart or reload call
 * in between.
 */
#include "TranslationFixture.h"

#include <TranslatorRoster.h>

#include "translation/TranslatorSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

namespace {

// The source image is the same on each call, so two results for one format can be compared to see
// what the settings changed.
std::string TranslateWith(translator_id id, uint32 type)
{
    BMallocIO source;
    TestImage::Make(B_RGB32).WriteStream(&source);
    BMallocIO destination;
    EXPECT_EQ(
        BTranslatorRoster::Default()->Translate(id, &source, nullptr, &destination, type), B_OK);
    return BytesOf(destination);
}

constexpr translator_id kPNG = 1, kJPEG = 2, kTGA = 6;

} // namespace

class SettingsTest : public TranslationTest { };

TEST_F(SettingsTest, SettingsChangeTheFilesWritten)
{
    WriteSettings("jpeg-translator.settings", "quality=30\n");
    std::string low = TranslateWith(kJPEG, B_JPEG_FORMAT);
    WriteSettings("jpeg-translator.settings", "quality=95\n");
    std::string high = TranslateWith(kJPEG, B_JPEG_FORMAT);
    EXPECT_LT(low.size() * 2, high.size());

    WriteSettings("tga-translator.settings", "rle=0\n");
    std::string plain = TranslateWith(kTGA, B_TGA_FORMAT);
    WriteSettings("tga-translator.settings", "rle=1\n");
    std::string packed = TranslateWith(kTGA, B_TGA_FORMAT);
    // Image type 2 is plain true colour and 10 is run-length encoded. Packing loses nothing, so
    // both files must decode to the same pixels.
    EXPECT_EQ(plain[2], 2);
    EXPECT_EQ(packed[2], 10);
    EXPECT_LT(packed.size() * 2, plain.size());
    DecodedImage decoded = DecodeTGA(packed);
    EXPECT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.rgba, DecodeTGA(plain).rgba);

    // The interlace method is the last byte of the PNG header chunk.
    WriteSettings("png-translator.settings", "interlace=0\n");
    EXPECT_EQ(TranslateWith(kPNG, B_PNG_FORMAT)[28], 0);
    WriteSettings("png-translator.settings", "interlace=1\n");
    EXPECT_EQ(TranslateWith(kPNG, B_PNG_FORMAT)[28], 1);
}

TEST_F(SettingsTest, DamagedOrMissingSettingsGiveTheDefaults)
{
    std::string defaults = TranslateWith(kPNG, B_PNG_FORMAT);
    // These cover words in place of numbers, trailing characters, empty names and values, unknown
    // names and numbers out of range. The output must equal the default file byte for byte.
    const char* damaged[] = {
        "\x89\x01\xff garbage \0\0\n\n===",
        "interlace=banana\ncompression=77\n",
        "interlace=1x\ncompression=\n=5\nunknown=3\n",
        "compression=-1",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        WriteSettings("png-translator.settings", text);
        EXPECT_EQ(TranslateWith(kPNG, B_PNG_FORMAT), defaults);
    }
    // A folder where the file should be is also just "no settings".
    WriteSettings("png-translator.settings", "");
    std::string path = fConfig + "/Whirligram/png-translator.settings";
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    EXPECT_EQ(TranslateWith(kPNG, B_PNG_FORMAT), defaults);
}

TEST_F(SettingsTest, SetValueWritesAFileThatLoadReadsBack)
{
    // Each entry gives a name, the default, and the lowest and highest value allowed: "level"
    // starts at 3, takes 7 and refuses 10.
    platform::TranslatorSettings settings(
        "test.settings", { { "level", 3, 0, 9 }, { "on", 0, 0, 1 } });
    settings.Load();
    EXPECT_EQ(settings.Value("level"), 3);
    EXPECT_EQ(settings.SetValue("level", 7), B_OK);
    EXPECT_EQ(settings.SetValue("level", 10), B_BAD_VALUE);
    EXPECT_EQ(settings.SetValue("missing", 1), B_BAD_VALUE);
    // Refused values leave the 7 in place. The file lists both settings in the order declared,
    // including "on", which was never set.
    EXPECT_EQ(ReadSettings("test.settings"), "level=7\non=0\n");

    platform::TranslatorSettings again(
        "test.settings", { { "level", 3, 0, 9 }, { "on", 0, 0, 1 } });
    again.Load();
    EXPECT_EQ(again.Value("level"), 7);
    EXPECT_EQ(settings.FilePath(), fConfig + "/Whirligram/test.settings");
}

TEST_F(SettingsTest, AFifoAsTheSettingsFileGivesTheDefaultsWithoutBlocking)
{
    std::string defaults = TranslateWith(kPNG, B_PNG_FORMAT);
    // This also creates the Whirligram folder. The file is then removed because mkfifo() fails on
    // a name already in use.
    WriteSettings("png-translator.settings", "");
    std::string path = fConfig + "/Whirligram/png-translator.settings";
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);

    // Opening a FIFO for reading normally waits for a writer, so the translation runs in a thread
    // of its own and a hang becomes a test failure.
    auto translated
        = std::async(std::launch::async, [] { return TranslateWith(kPNG, B_PNG_FORMAT); });
    if (translated.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "timed out: translating with a FIFO as the settings file still blocks "
                         "after 20 s";
        // Opening the other end and closing it lets the blocked reader go.
        close(open(path.c_str(), O_WRONLY | O_NONBLOCK));
    }
    EXPECT_EQ(translated.get(), defaults);
}
