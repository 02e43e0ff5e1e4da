#include <Alert.h>

#include <AppDefs.h>
#include <Button.h>
#include <Invoker.h>
#include <Message.h>
#include <MessageRunner.h>
#include <Screen.h>

#include "interface/controls/ControlLook.h"
#include "interface/WindowActivation.h"
#include "kernel/KillPoint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using namespace platform::look;

namespace {

constexpr uint32 kMsgAlertButton = '_ALB';
constexpr uint32 kMsgAlertAbandon = '_ALX';
constexpr uint32 kMsgAlertWatch = '_ALW';
constexpr bigtime_t kWatchInterval = 100000;

constexpr float kStripeWidth = 30;
constexpr float kIconSize = 32;
constexpr float kTextLeft = 55;
constexpr float kMargin = 10;
constexpr float kButtonGap = 9;
constexpr float kUsualButtonWidth = 75;
constexpr float kMinimumWidth = 310;

// Breaks text into lines no wider than width; explicit line breaks stay.
std::vector<std::string> WrapText(const std::string& text, float width, const BFont& font)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string paragraph = text.substr(start, end - start);
        std::string line;
        size_t position = 0;
        while (position <= paragraph.size()) {
            size_t space = paragraph.find(' ', position);
            if (space == std::string::npos)
                space = paragraph.size();
            const std::string word = paragraph.substr(position, space - position);
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && font.StringWidth(candidate.c_str()) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            position = space + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

} // namespace

namespace platform {

// What the thread in Go() waits for; it outlives the alert, which deletes
// itself once a button is pressed.
struct AlertResult {
    std::mutex lock;
    WaitCondition changed;
    bool done = false;
    int32 index = -1;
    // Set when the thread in Go() was killed while it waited. It cannot
    // post any more, so the alert looks at this on each pulse.
    bool abandoned = false;
};

// The alert's background: the stripe with the icon and the wrapped text.
class AlertView : public BView {
public:
    AlertView(BRect frame, const char* text, alert_type type, std::shared_ptr<AlertResult> result)
        : BView(frame, "TextView", B_FOLLOW_ALL, B_WILL_DRAW)
        , fText(text != nullptr ? text : "")
        , fType(type)
        , fResult(std::move(result))
    {
        SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        SetLowColor(ViewColor());
        SetFont(be_plain_font);
    }

    const char* Text() const { return fText.c_str(); }

    float TextWidth() const { return Bounds().Width() - kTextLeft - kMargin; }

    // The height the wrapped text needs at this view's width.
    float TextHeight() const
    {
        const TextMetrics metrics = Metrics(*be_plain_font);
        const auto lines = WrapText(fText, TextWidth(), *be_plain_font);
        return float(lines.size()) * (metrics.height + 1);
    }

    void Draw(BRect) override
    {
        const rgb_color base = ViewColor();
        const BRect bounds = Bounds();
        SetHighColor(base);
        FillRect(bounds);
        if (fType != B_EMPTY_ALERT) {
            SetHighColor(Tint(base, 1.1f));
            FillRect(BRect(bounds.left, bounds.top, bounds.left + kStripeWidth - 1, bounds.bottom));
            _DrawIcon(BRect(18, 6, 18 + kIconSize - 1, 6 + kIconSize - 1));
        }
        const TextMetrics metrics = Metrics(*be_plain_font);
        float y = kMargin + metrics.ascent;
        for (const std::string& line : WrapText(fText, TextWidth(), *be_plain_font)) {
            DrawText(this, line.c_str(), kTextLeft, y, kText);
            y += metrics.height + 1;
        }
    }

private:
    // The icons are drawn as shapes: a blue disc with an "i" for
    // information, a bulb-yellow disc with an "i" for an idea, a yellow
    // triangle with "!" for a warning and a red octagon with "!" to stop.
    void _DrawIcon(BRect r)
    {
        const float cx = std::floor((r.left + r.right) / 2);
        const rgb_color shadow = Tint(ViewColor(), 1.4f);
        switch (fType) {
        case B_INFO_ALERT:
        case B_IDEA_ALERT: {
            const rgb_color fill
                = fType == B_INFO_ALERT ? make_color(40, 90, 220) : make_color(250, 210, 40);
            SetHighColor(shadow);
            FillEllipse(r.OffsetByCopy(2, 2));
            SetHighColor(fill);
            FillEllipse(r);
            SetHighColor(Tint(fill, 1.3f));
            StrokeEllipse(r);
            const rgb_color mark = fType == B_INFO_ALERT ? kWhite : kBlack;
            SetHighColor(mark);
            FillEllipse(BRect(cx - 2, r.top + 6, cx + 2, r.top + 10));
            FillRect(BRect(cx - 2, r.top + 13, cx + 2, r.bottom - 6));
            FillRect(BRect(cx - 4, r.top + 13, cx - 2, r.top + 14));
            FillRect(BRect(cx - 4, r.bottom - 6, cx + 4, r.bottom - 5));
            break;
        }
        case B_WARNING_ALERT: {
            const BPoint top(cx, r.top + 1), left(r.left, r.bottom - 2),
                right(r.right, r.bottom - 2);
            SetHighColor(shadow);
            FillTriangle(top + BPoint(2, 2), left + BPoint(2, 2), right + BPoint(2, 2));
            SetHighColor(make_color(255, 210, 0));
            FillTriangle(top, left, right);
            SetHighColor(make_color(120, 90, 0));
            StrokeTriangle(top, left, right);
            SetHighColor(kBlack);
            FillRect(BRect(cx - 1, r.top + 10, cx + 1, r.bottom - 11));
            FillRect(BRect(cx - 1, r.bottom - 8, cx + 1, r.bottom - 6));
            break;
        }
        case B_STOP_ALERT: {
            const float c = 9;
            BPoint octagon[8] = { BPoint(r.left + c, r.top), BPoint(r.right - c, r.top),
                BPoint(r.right, r.top + c), BPoint(r.right, r.bottom - c),
                BPoint(r.right - c, r.bottom), BPoint(r.left + c, r.bottom),
                BPoint(r.left, r.bottom - c), BPoint(r.left, r.top + c) };
            BPoint shade[8];
            for (int i = 0; i < 8; i++)
                shade[i] = octagon[i] + BPoint(2, 2);
            SetHighColor(shadow);
            FillPolygon(shade, 8);
            SetHighColor(make_color(210, 30, 30));
            FillPolygon(octagon, 8);
            SetHighColor(make_color(120, 0, 0));
            StrokePolygon(octagon, 8);
            SetHighColor(kWhite);
            FillRect(BRect(cx - 2, r.top + 6, cx + 1, r.bottom - 12));
            FillRect(BRect(cx - 2, r.bottom - 9, cx + 1, r.bottom - 6));
            break;
        }
        case B_EMPTY_ALERT:
            break;
        }
    }

    std::string fText;
    alert_type fType;
    std::shared_ptr<AlertResult> fResult;
};

} // namespace platform

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
    const char* button2, button_width widthStyle, alert_type type)
    : BWindow(BRect(0, 0, kMinimumWidth - 1, 99), title != nullptr ? title : "",
        B_MODAL_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
        B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_CLOSABLE | B_NOT_MINIMIZABLE)
    , fType(type)
    , fResult(std::make_shared<platform::AlertResult>())
{
    const char* labels[3] = { button0, button1, button2 };
    for (const char* label : labels) {
        if (label == nullptr)
            break;
        fButtonCount++;
    }
    if (fButtonCount == 0) {
        labels[0] = "OK";
        fButtonCount = 1;
    }

    // Button widths, then the window's width from them.
    float widths[3] = {};
    float widest = 0;
    for (int32 i = 0; i < fButtonCount; i++) {
        BButton probe(BRect(0, 0, 10, 10), nullptr, labels[i], nullptr);
        float preferred, height;
        probe.GetPreferredSize(&preferred, &height);
        widths[i] = preferred;
        widest = std::max(widest, preferred);
    }
    float buttonsWidth = 0;
    for (int32 i = 0; i < fButtonCount; i++) {
        switch (widthStyle) {
        case B_WIDTH_FROM_WIDEST:
            widths[i] = std::max(widest, kUsualButtonWidth);
            break;
        case B_WIDTH_FROM_LABEL:
            break;
        case B_WIDTH_AS_USUAL:
        case B_WIDTH_FIXED:
        default:
            widths[i] = std::max(widths[i], kUsualButtonWidth);
            break;
        }
        buttonsWidth += widths[i] + (i > 0 ? kButtonGap : 0);
    }
    const float width = std::max(kMinimumWidth, kTextLeft + buttonsWidth + kMargin);

    fView = new platform::AlertView(BRect(0, 0, width - 1, 99), text, type, fResult);
    const float textHeight = std::max(fView->TextHeight(), type != B_EMPTY_ALERT ? kIconSize : 0);
    float buttonHeight;
    {
        BButton probe(BRect(0, 0, 10, 10), nullptr, labels[0], nullptr);
        probe.GetPreferredSize(nullptr, &buttonHeight);
    }
    const float buttonTop = kMargin + textHeight + kMargin;
    const float height = buttonTop + buttonHeight + kMargin - 2;
    // The window first, so that the view (which follows all its edges) is
    // not resized with it.
    ResizeTo(width - 1, height - 1);
    fView->ResizeTo(width - 1, height - 1);
    AddChild(fView);

    float right = width - kMargin;
    for (int32 i = fButtonCount - 1; i >= 0; i--) {
        auto* message = new BMessage(kMsgAlertButton);
        message->AddInt32("which", i);
        const BRect frame(right - widths[i], buttonTop, right - 1, buttonTop + buttonHeight - 1);
        char name[16];
        snprintf(name, sizeof(name), "_b%d_", int(i));
        fButtons[i]
            = new BButton(frame, name, labels[i], message, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
        fButtons[i]->SetTarget(this);
        fView->AddChild(fButtons[i]);
        right -= widths[i] + kButtonGap;
    }
    fButtons[fButtonCount - 1]->MakeDefault(true);

    // A little above the middle of the screen, as dialogs usually stand.
    const BRect screen = BScreen().Frame();
    MoveTo(std::floor(screen.left + (screen.Width() - width) / 2),
        std::floor(screen.top + (screen.Height() - height) / 3));
}

BAlert::~BAlert()
{
    delete fInvoker;
}

int32 BAlert::Go()
{
    platform::KillPoint();
    std::shared_ptr<platform::AlertResult> result = fResult;

    // A window calling Go() stays in front of nothing new but keeps the
    // alert above itself.
    if (auto* caller = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(nullptr))))
        SetTransientFor(caller);
    BMessage watch(kMsgAlertWatch);
    fWatch = std::make_unique<BMessageRunner>(BMessenger(this), &watch, kWatchInterval);
    _TakeFocus();
    Show();
    // From here the alert belongs to its own thread and may go at any time:
    // only the shared result and the messenger are touched.

    // A killed caller ends in the wait; the alert then closes by itself
    // (at its next watch message) instead of staying on screen with nobody waiting.
    struct CloseIfAbandoned {
        const std::shared_ptr<platform::AlertResult>& result;
        ~CloseIfAbandoned()
        {
            std::lock_guard<std::mutex> guard(result->lock);
            if (!result->done)
                result->abandoned = true;
        }
    } closeIfAbandoned { result };

    std::unique_lock<std::mutex> lock(result->lock);
    result->changed.WaitFor(lock, [&result] { return result->done; });
    return result->index;
}

status_t BAlert::Go(BInvoker* invoker)
{
    platform::KillPoint();
    delete fInvoker;
    fInvoker = invoker;
    _TakeFocus();
    Show();
    return B_OK;
}

void BAlert::SetShortcut(int32 index, char key)
{
    if (index >= 0 && index < fButtonCount)
        fShortcuts[index] = key;
}

char BAlert::Shortcut(int32 index) const
{
    if (index >= 0 && index < fButtonCount)
        return fShortcuts[index];
    return 0;
}

BButton* BAlert::ButtonAt(int32 index) const
{
    if (index >= 0 && index < fButtonCount)
        return fButtons[index];
    return nullptr;
}

const char* BAlert::Text() const
{
    return fView->Text();
}

void BAlert::_TakeFocus()
{
    // The alert asks for the keyboard once its thread runs (a window
    // manager gives a new dialog the focus anyway; without one nothing else
    // would); whoever had it gets it back when the alert hides (BWindow).
    PostMessage(platform::kMsgActivateWindow);
}

void BAlert::_Close()
{
    // Hiding gives the keyboard back to the window that had it.
    if (!IsHidden())
        Hide();
    Quit();
}

void BAlert::_Press(int32 index)
{
    if (index < 0 || index >= fButtonCount)
        return;
    if (fInvoker != nullptr && fInvoker->Message() != nullptr) {
        BMessage copy(*fInvoker->Message());
        copy.AddInt32("which", index);
        fInvoker->Invoke(&copy);
    }
    {
        std::lock_guard<std::mutex> guard(fResult->lock);
        if (fResult->done)
            return;
        fResult->done = true;
        fResult->index = index;
        fResult->changed.NotifyAll();
    }
    _Close();
}

void BAlert::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kMsgAlertButton: {
        int32 which = -1;
        message->FindInt32("which", &which);
        _Press(which);
        return;
    }
    case kMsgAlertAbandon:
        _Close();
        return;
    case kMsgAlertWatch: {
        bool abandoned;
        {
            std::lock_guard<std::mutex> guard(fResult->lock);
            abandoned = fResult->abandoned && !fResult->done;
        }
        if (abandoned)
            _Close();
        return;
    }
    default:
        BWindow::MessageReceived(message);
        return;
    }
}

void BAlert::DispatchMessage(BMessage* message, BHandler* handler)
{
    if (message->what == B_KEY_DOWN) {
        const char* bytes = nullptr;
        if (message->FindString("bytes", &bytes) == B_OK && bytes != nullptr && bytes[0] != 0
            && bytes[1] == 0) {
            for (int32 i = 0; i < fButtonCount; i++) {
                if (fShortcuts[i] != 0 && fShortcuts[i] == bytes[0]) {
                    _Press(i);
                    return;
                }
            }
            if (bytes[0] == B_ESCAPE) {
                _Press(0);
                return;
            }
            // Enter presses the focused button, or else the default one.
            if (bytes[0] == B_ENTER && dynamic_cast<BButton*>(CurrentFocus()) == nullptr) {
                _Press(fButtonCount - 1);
                return;
            }
        }
    }
    BWindow::DispatchMessage(message, handler);
}
