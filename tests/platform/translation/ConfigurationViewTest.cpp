// The built-in translators' settings views, shown in a window on the
// in-memory display and used through injected input.
#include "TranslationFixture.h"

#include "../filepanel/PanelFixture.h"
#include "Headless.h"

#include <CheckBox.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Slider.h>
#include <TranslatorRoster.h>
#include <Window.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <memory>

namespace {

// These ids depend on the order in which the default roster holds the built-in translators, so a
// change of that order has to be repeated here.
constexpr translator_id kPNG = 1, kJPEG = 2, kTIFF = 3, kTGA = 6;

// Translates a fresh test image with one translator and returns the bytes written, so a test can
// see which settings were in force. A failure is only recorded: gtest's ASSERT macros cannot be
// used in a function that returns a value.
std::string TranslateWith(translator_id id, uint32 type)
{
    BMallocIO source;
    TestImage::Make(B_RGB32).WriteStream(&source);
    BMallocIO destination;
    EXPECT_EQ(
        BTranslatorRoster::Default()->Translate(id, &source, nullptr, &destination, type), B_OK);
    return BytesOf(destination);
}

} // namespace

class ConfigurationViewTest : public TranslationTest {
protected:
    void SetUp() override
    {
        // The base class has to come first: it points the configuration folder at an empty one,
        // which must be in place before a view or a translator looks for settings.
        TranslationTest::SetUp();
        if (getenv("WHIRLIGRAM_DISPLAY") == nullptr)
            test::UseHeadlessDisplay();
        test::StartHeadlessApp("application/x-vnd.whirligram-translation-test");
    }
    void TearDown() override
    {
        // Quit() must be called with the window locked, and it disposes of the window together
        // with its views. The base class removes the settings folder only after that.
        if (fWindow != nullptr && fWindow->Lock())
            fWindow->Quit();
        TranslationTest::TearDown();
    }

    // Opens the translator's view in a window the size of its extent, as
    // the save panel's settings window does.
    BView* Show(translator_id id)
    {
        BView* view = nullptr;
        // The extent goes in as a suggestion of 240 by 240 pixels, since BRect edges are
        // inclusive, and may come back changed. The window and the view are sized from what came
        // back.
        BRect extent(0, 0, 239, 239);
        EXPECT_EQ(
            BTranslatorRoster::Default()->MakeConfigurationView(id, nullptr, &view, &extent), B_OK);
        if (view == nullptr)
            return nullptr;
        fWindow = new BWindow(extent, "Translator Settings", B_TITLED_WINDOW_LOOK,
            B_NORMAL_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
        // From here on the window owns the view. The returned pointer is good until the window
        // quits, and callers must not delete it.
        fWindow->AddChild(view);
        view->MoveTo(0, 0);
        view->ResizeTo(extent.Width(), extent.Height());
        fWindow->Show();
        EXPECT_TRUE(test::WaitForIdle(fWindow));
        return view;
    }

    // Null while no window is open. A test that quits the window itself has to reset this, or
    // TearDown would lock a window that is gone.
    BWindow* fWindow = nullptr;
};

TEST_F(ConfigurationViewTest, EveryBuiltInMakesAViewWithItsControlsAndExtent)
{
    struct Case {
        translator_id id;
        std::vector<const char*> controls;
    } cases[] = {
        { 1, { "interlace", "compression" } },
        { 2, { "quality", "progressive" } },
        { 3, { "compression" } },
        { 4, { "quality", "lossless" } },
        { 5, {} },
        { 6, { "rle", "top_down" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        BView* view = nullptr;
        BRect extent(0, 0, 239, 239);
        ASSERT_EQ(
            BTranslatorRoster::Default()->MakeConfigurationView(c.id, nullptr, &view, &extent),
            B_OK);
        ASSERT_NE(view, nullptr);
        // This view never joins a window, so the test has to delete it, even when a later ASSERT
        // leaves the test early.
        std::unique_ptr<BView> owned(view);
        EXPECT_EQ(extent.LeftTop(), BPoint(0, 0));
        EXPECT_GE(extent.Width(), 200);
        EXPECT_GE(extent.Height(), 50);
        EXPECT_EQ(view->Bounds().Width(), extent.Width());
        EXPECT_EQ(view->Bounds().Height(), extent.Height());
        for (const char* name : c.controls) {
            // Frame() is in the coordinates of the control's parent, so the check below counts on
            // the controls being direct children of the view.
            BView* control = view->FindView(name);
            ASSERT_NE(control, nullptr) << name;
            // Every control lies inside the extent.
            EXPECT_TRUE(extent.Contains(control->Frame())) << name;
        }
    }
}

// The files are written before the views are made, as the controls take their first values from
// them. A quality of 42 differs from the default of 90, so an ignored file would be noticed.
TEST_F(ConfigurationViewTest, ControlsShowTheSettingsOnFile)
{
    WriteSettings("tiff-translator.settings", "compression=2\n");
    WriteSettings("jpeg-translator.settings", "quality=42\nprogressive=1\n");
    BView* jpeg = Show(kJPEG);
    ASSERT_NE(jpeg, nullptr);
    // The window runs in its own thread, so its controls are read only under its lock.
    ASSERT_TRUE(fWindow->Lock());
    EXPECT_EQ(static_cast<BSlider*>(jpeg->FindView("quality"))->Value(), 42);
    EXPECT_EQ(static_cast<BCheckBox*>(jpeg->FindView("progressive"))->Value(), B_CONTROL_ON);
    fWindow->Quit();
    fWindow = nullptr;

    BView* tiff = Show(kTIFF);
    ASSERT_NE(tiff, nullptr);
    ASSERT_TRUE(fWindow->Lock());
    BMenuField* field = static_cast<BMenuField*>(tiff->FindView("compression"));
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->Menu()->CountItems(), 3);
    ASSERT_NE(field->Menu()->FindMarked(), nullptr);
    EXPECT_STREQ(field->Menu()->FindMarked()->Label(), "Deflate");
    fWindow->Unlock();
}

TEST_F(ConfigurationViewTest, ClickingACheckBoxWritesTheSettingAndChangesTheNextFile)
{
    // Byte 28 is the PNG interlace method: 8 signature bytes, 4 of chunk length and 4 of chunk
    // type make 16, and it is the last of the 13 header bytes, 16 + 12 = 28.
    EXPECT_EQ(TranslateWith(kPNG, B_PNG_FORMAT)[28], 0);
    ASSERT_NE(Show(kPNG), nullptr);
    ASSERT_TRUE(test::Click(fWindow, "interlace"));
    // The click is handled in the window's thread, so the file is looked at only after the window
    // has gone idle.
    ASSERT_TRUE(test::WaitForIdle(fWindow));
    EXPECT_NE(ReadSettings("png-translator.settings").find("interlace=1\n"), std::string::npos);
    EXPECT_EQ(TranslateWith(kPNG, B_PNG_FORMAT)[28], 1);

    ASSERT_TRUE(test::Click(fWindow, "interlace"));
    ASSERT_TRUE(test::WaitForIdle(fWindow));
    EXPECT_EQ(TranslateWith(kPNG, B_PNG_FORMAT)[28], 0);
}

// When the settings cannot be written, what the user ticked still holds for
// the files made in this session, and one alert says that it will not be
// kept: one for the first change that fails, none for the next ones, and
// one again once a change was written and a later one fails. (Only ways
// that stop root as well: the tests may run as root, whom file modes do not
// stop.)
TEST_F(ConfigurationViewTest, ATickedBoxHoldsForTheSessionWhenItsSettingCannotBeWritten)
{
    const std::string folder = fConfig + "/Whirligram";
    const struct {
        const char* what;
        std::string blocker; // made as a file, or as a folder when it ends in '/'
    } cases[] = {
        { "the settings folder is a file", folder },
        { "the settings file is a folder", folder + "/png-translator.settings/" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
        if (c.blocker.back() == '/') {
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(mkdir(c.blocker.c_str(), 0700), 0);
        } else {
            std::ofstream(c.blocker) << "in the way\n";
        }
        ASSERT_NE(Show(kPNG), nullptr);
        ASSERT_TRUE(test::Click(fWindow, "interlace"));
        ASSERT_TRUE(test::WaitForIdle(fWindow));
        BAlert* alert = paneltest::WaitForAlert();
        ASSERT_NE(alert, nullptr);
        const std::string text = paneltest::AlertText(alert);
        EXPECT_NE(text.find("settings could not be kept"), std::string::npos) << text;
        EXPECT_EQ(alert->Title(), std::string());
        ASSERT_EQ(alert->CountButtons(), 1);
        EXPECT_STREQ(alert->ButtonAt(0)->Label(), "OK");
        EXPECT_EQ(alert->Type(), B_INFO_ALERT);
        paneltest::ClickAlertButton(alert, 0);
        EXPECT_EQ(TranslateWith(kPNG, B_PNG_FORMAT)[28], 1);
        EXPECT_EQ(TranslateWith(kPNG, B_PNG_FORMAT)[28], 1); // and again: it is not reloaded

        // A second change that fails is not told again.
        ASSERT_TRUE(test::Click(fWindow, "interlace"));
        ASSERT_TRUE(test::WaitForIdle(fWindow));
        ASSERT_TRUE(test::Click(fWindow, "interlace"));
        ASSERT_TRUE(test::WaitForIdle(fWindow));
        EXPECT_EQ(paneltest::FindAlert(), nullptr);

        // Once the way is clear the next change is written, and the file
        // counts again.
        ASSERT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
        ASSERT_TRUE(test::Click(fWindow, "interlace"));
        ASSERT_TRUE(test::WaitForIdle(fWindow));
        EXPECT_NE(ReadSettings("png-translator.settings").find("interlace=0\n"), std::string::npos);
        EXPECT_EQ(TranslateWith(kPNG, B_PNG_FORMAT)[28], 0);
        if (fWindow->Lock())
            fWindow->Quit();
        fWindow = nullptr;
    }
}

TEST_F(ConfigurationViewTest, MovingASliderWritesItsValue)
{
    BView* view = Show(kTGA);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(test::Click(fWindow, "rle"));
    ASSERT_TRUE(test::WaitForIdle(fWindow));
    // Byte 2 of a TGA file is the image type, and 10 means run-length encoded true colour.
    EXPECT_EQ(TranslateWith(kTGA, B_TGA_FORMAT)[2], 10);
    fWindow->Lock();
    fWindow->Quit();
    fWindow = nullptr;

    BView* jpeg = Show(kJPEG);
    ASSERT_NE(jpeg, nullptr);
    ASSERT_TRUE(test::Click(fWindow, "quality"));
    ASSERT_TRUE(test::WaitForIdle(fWindow));
    ASSERT_TRUE(fWindow->Lock());
    BSlider* slider = static_cast<BSlider*>(jpeg->FindView("quality"));
    // The test does not say which value the click should give. It copies value and label under the
    // lock, then checks that the label and the file agree with the slider.
    int32 value = slider->Value();
    std::string label = slider->Label();
    fWindow->Unlock();
    EXPECT_NE(value, 90); // the click moved it off the default
    EXPECT_EQ(label, "Quality: " + std::to_string(value));
    EXPECT_NE(ReadSettings("jpeg-translator.settings").find("quality=" + std::to_string(value)),
        std::string::npos);
}
