// How long the pixels of a window take to reach an X server: the canvas
// (500 x 502) as one dirty area, and a small area, through MIT-SHM and
// through plain XPutImage. Each benchmark starts its own Xvfb.
#include "display/x11/X11Connection.h"
#include "display/x11/X11Window.h"
#include "Xvfb.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

using platform::x11::Connection;
using platform::x11::WindowSettings;
using platform::x11::X11Window;

namespace {

// Swallows every event the window reports. X11Window takes a pointer to a sink, and the benchmarks
// have no use for input.
class NullSink : public platform::WindowSink {
public:
    void Pointer(const platform::PointerInput&) override { }
    void Key(const platform::KeyInput&) override { }
    void Activated(bool) override { }
    void CloseRequested() override { }
    void Moved(int, int) override { }
    void Resized(int, int) override { }
    void ModifiersChanged(uint32) override { }
    void PopupDismissed() override { }
};

// A server, a connection and the main window's 601 x 531 content.
struct Setup {
    explicit Setup(bool sharedMemory)
    {
        test::XvfbServer::Options options;
        // Taking the extension out of the server is how the XPutImage benchmarks get their path;
        // the connection has no switch for it here.
        if (!sharedMemory)
            options.extraArguments = "-extension MIT-SHM";
        server = std::make_unique<test::XvfbServer>(options);
        if (!server->IsRunning()) {
            error = server->Error();
            return;
        }
        server->ExportDisplay();
        connection = Connection::Open(&error);
        if (!connection)
            return;
        // The test fails both ways: shared memory missing when it is to be timed, or present when
        // plain XPutImage is. Either would time the wrong path under the benchmark's name. The
        // reset connection is what makes Upload skip with this error.
        if (connection->HasShm() != sharedMemory) {
            error = "the server does not offer what this benchmark measures";
            connection.reset();
            return;
        }
        WindowSettings settings;
        settings.x = 100;
        settings.y = 100;
        settings.width = kWidth;
        settings.height = kHeight;
        settings.resizable = false;
        // The lambda captures the local settings by reference and sets a member read later, so
        // this relies on Call having run it by the time it returns.
        connection->Call([&] {
            window = new X11Window(*connection, settings, &sink);
            window->Show();
        });
        bits.resize(size_t(kWidth) * kHeight * 4);
        for (size_t i = 0; i < bits.size(); i++)
            bits[i] = uint8(i * 7);
    }
    // The window refers to the connection and the sink, so it goes first, inside Call as it was
    // made; then the connection, and the server last. Without a connection no window was made.
    ~Setup()
    {
        if (connection)
            connection->Call([this] { delete window; });
        connection.reset();
        server.reset();
    }

    static constexpr int kWidth = 601, kHeight = 531;
    std::unique_ptr<test::XvfbServer> server;
    std::unique_ptr<Connection> connection;
    NullSink sink;
    X11Window* window = nullptr;
    std::vector<uint8> bits;
    std::string error;
};

void Upload(benchmark::State& state, bool sharedMemory, X11Window::Area area)
{
    Setup setup(sharedMemory);
    if (!setup.connection) {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    std::vector<X11Window::Area> areas = { area };
    for (auto _ : state) {
        setup.connection->Call([&] {
            setup.window->Upload(
                setup.bits.data(), Setup::kWidth * 4, Setup::kWidth, Setup::kHeight, areas);
        });
        setup.bits[size_t(state.iterations() % setup.bits.size())]++;
    }
    // Only the dirty area counts, not the whole buffer: 500 x 502 x 4 = 1004000 bytes a round for
    // the canvas, 1600 for the small area.
    state.SetBytesProcessed(int64_t(state.iterations()) * area.width * area.height * 4);
}

// Areas have to stay inside the 601 x 531 content: 101 + 500 = 601 reaches its right edge exactly,
// 25 + 502 = 527 leaves four rows below.
constexpr X11Window::Area kCanvas = { 101, 25, 500, 502 };
constexpr X11Window::Area kSmall = { 200, 200, 20, 20 };

void BM_UploadCanvasSharedMemory(benchmark::State& state)
{
    Upload(state, true, kCanvas);
}
void BM_UploadCanvasPutImage(benchmark::State& state)
{
    Upload(state, false, kCanvas);
}
void BM_UploadSmallAreaSharedMemory(benchmark::State& state)
{
    Upload(state, true, kSmall);
}
void BM_UploadSmallAreaPutImage(benchmark::State& state)
{
    Upload(state, false, kSmall);
}

} // namespace

// Wall time, because the CPU time of the benchmark's thread would leave out what the server's
// process does.
BENCHMARK(BM_UploadCanvasSharedMemory)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_UploadCanvasPutImage)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_UploadSmallAreaSharedMemory)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_UploadSmallAreaPutImage)->Unit(benchmark::kMicrosecond)->UseRealTime();
