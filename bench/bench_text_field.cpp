// A text field holding a long line (a paste from another program can put
// any amount there): what one pointer move while selecting, one caret step
// and one typed character cost, through the window's input path on the
// in-memory display, redraw included. A move while selecting hit-tests like
// a click does, without turning the next one into a double click.
#include "Headless.h"

#include <cstdio>
#include <cstdlib>
#include <TextControl.h>
#include <TextView.h>
#include <Window.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A benchmark whose window does not settle would time nothing: it stops.
void Require(bool settled)
{
    if (!settled) {
        std::fprintf(stderr, "the benchmark's window did not settle in time\n");
        std::abort();
    }
}

constexpr BRect kFieldFrame(10, 10, 390, 30);

// A window with one field holding characters characters, the caret in the
// middle, and the field focused.
struct Field {
    explicit Field(int64_t characters)
    {
        test::StartHeadlessApp();
        window = new BWindow(BRect(100, 100, 500, 200), "field", B_TITLED_WINDOW, B_NOT_RESIZABLE);
        auto* field = new BTextControl(kFieldFrame, "field", nullptr, "", nullptr);
        window->AddChild(field);
        std::string text;
        for (int64_t i = 0; i < characters; i++)
            text += char('a' + i % 26);
        window->Lock();
        field->SetText(text.c_str());
        textView = field->TextView();
        textView->MakeFocus(true);
        textView->Select(int32(characters / 2), int32(characters / 2));
        window->Unlock();
        window->Show();
        Require(test::WaitForIdle(window));
    }
    ~Field()
    {
        if (window->Lock())
            window->Quit();
    }

    BWindow* window = nullptr;
    BTextView* textView = nullptr;
};

void SelectingMove(benchmark::State& state)
{
    Field field(state.range(0));
    const BPoint from(kFieldFrame.left + 50, kFieldFrame.top + 10);
    test::PressMouse(field.window, from);
    Require(test::WaitForIdle(field.window));
    int32 step = 0;
    for (auto _ : state) {
        test::MoveMouse(field.window, BPoint(from.x + 20 + 100 * (step++ % 3), from.y));
        Require(test::WaitForIdle(field.window));
    }
    test::ReleaseMouse(field.window, from);
}

void CaretStep(benchmark::State& state)
{
    Field field(state.range(0));
    const char right[] = { B_RIGHT_ARROW, '\0' }, left[] = { B_LEFT_ARROW, '\0' };
    int32 step = 0;
    for (auto _ : state) {
        Require(test::PressKey(field.window, step++ % 2 == 0 ? right : left));
        Require(test::WaitForIdle(field.window));
    }
}

void TypeCharacter(benchmark::State& state)
{
    Field field(state.range(0));
    for (auto _ : state) {
        Require(test::PressKey(field.window, "x"));
        Require(test::WaitForIdle(field.window));
    }
}

} // namespace

BENCHMARK(SelectingMove)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(CaretStep)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(TypeCharacter)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
