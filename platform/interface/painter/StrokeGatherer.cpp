#include "interface/painter/StrokeGatherer.h"

#include "interface/painter/ChainStroker.h"
#include "interface/painter/StrokeRaster.h"
#include "interface/painter/StrokeWorker.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

// Bytes after the mask's last row that four-pixel writes may touch.
constexpr size_t kMaskSlack = 64;

} // namespace

StrokeGatherer::StrokeGatherer() = default;
StrokeGatherer::~StrokeGatherer() = default;

void StrokeGatherer::SetUseWorker(bool on)
{
    if (on == fUseWorker)
        return;
    fUseWorker = on;
    fWorker.reset();
    fQueue = fInlineQueue;
    fQueueLength = kInlineQueueLength;
    if (!on || !StrokeWorker::SecondCoreAvailable())
        return;
    auto worker = std::make_unique<StrokeWorker>(*this);
    if (QueuedStroke* block = worker->FirstBlock()) {
        fWorker = std::move(worker);
        fQueue = block;
        fQueueLength = StrokeWorker::kBlockLength;
    }
}

bool StrokeGatherer::WorkerStarted() const
{
    return fWorker != nullptr && fWorker->Started();
}

QueuedStroke* StrokeGatherer::QueueFull(QueuedStroke* queue, int count)
{
    if (fWorker != nullptr)
        fQueue = fWorker->Submit(queue, count);
    else
        RasteriseStrokes(queue, count);
    return fQueue;
}

const IntRect& StrokeGatherer::Finish(int count)
{
    _WaitForWorker();
    if (count > 0)
        RasteriseStrokes(fQueue, count);
    return fDirty;
}

void StrokeGatherer::_WaitForWorker()
{
    if (fWorker != nullptr)
        fWorker->Wait();
}

QueuedStroke* StrokeGatherer::Begin(
    int32 width, int32 height, const IntRect& clip, float penSize, bool antialias)
{
    // The worker reads the pen and the clipping, and writes the mask.
    _WaitForWorker();
    // Rows start on 16-byte boundaries for the stamps' aligned writes.
    int32 stride = (std::max(width, 0) + 15) & ~15;
    size_t size = size_t(stride) * size_t(std::max(height, 0));
    if (width != fWidth || height != fHeight || !fMask) {
        if (size > fMaskSize || !fMask) {
            fMaskMemory.reset(new uint8[size + kMaskSlack + 16]());
            uintptr_t address = reinterpret_cast<uintptr_t>(fMaskMemory.get());
            fMask = fMaskMemory.get() + ((16 - (address & 15)) & 15);
            fMaskSize = size;
        } else {
            std::memset(fMask, 0, size);
        }
        fWidth = width;
        fHeight = height;
        fStride = stride;
    }
    fClip = clip;
    fDirty = IntRect { INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN };
    fLastX = fLastY = 1e30f;

    if (penSize != fPenSize || antialias != fAntialias) {
        fPenSize = penSize;
        fAntialias = antialias;
        _BuildTable();
    }
    _ChooseStamps(penSize, antialias);
    return fQueue;
}

void StrokeGatherer::_BuildTable()
{
    float radius = fPenSize / 2;
    if (fAntialias) {
        fOuter = radius + 0.5f;
        fInner = std::max(0.0f, radius - 0.5f);
    } else {
        // A pixel is in when its centre is within the radius; the table
        // then holds only 0 and 255.
        fOuter = radius + 1e-3f;
        fInner = radius;
    }
    fOuter2 = fOuter * fOuter;
    fTableScale = kTableSize / fOuter2;
    for (int i = 0; i <= kTableSize; i++) {
        float d = std::sqrt((i + 0.5f) / fTableScale);
        if (fAntialias)
            fTable[i] = CoverageByte(fOuter - d);
        else
            fTable[i] = d <= radius ? 255 : 0;
    }
    fTable[kTableSize] = 0;
}

void StrokeGatherer::RasteriseStrokes(const QueuedStroke* strokes, int count)
{
    bool startDiscs[kInlineQueueLength];
    float lastX = fLastX, lastY = fLastY;
    for (int from = 0; from < count; from += kInlineQueueLength) {
        const int run = std::min(kInlineQueueLength, count - from);
        for (int i = 0; i < run; i++) {
            const QueuedStroke& q = strokes[from + i];
            startDiscs[i] = q.ax != lastX || q.ay != lastY;
            lastX = q.bx, lastY = q.by;
        }
        _RasteriseRun(strokes + from, startDiscs, run);
    }
    fLastX = lastX, fLastY = lastY;
}

void StrokeGatherer::_RasteriseRun(const QueuedStroke* strokes, const bool* startDiscs, int count)
{
    // Neighbouring strokes of a curve overlap, and one after the other,
    // each would wait for the last one's writes; strokes half a run apart
    // do not meet. The order does not matter to a maximum.
    if (fStamps != nullptr) {
        _StampRun(strokes, startDiscs, count);
        return;
    }
    const int half = (count + 1) / 2;
    for (int i = 0; i < half; i++) {
        _Rasterise(strokes[i], startDiscs[i]);
        if (i + half < count)
            _Rasterise(strokes[i + half], startDiscs[i + half]);
    }
}

bool StrokeGatherer::StrokeChain(BStrokeChain& chain, BPoint origin, BPoint* last)
{
    _WaitForWorker();
    if (fChain == nullptr)
        fChain = std::make_unique<ChainStroker>(*this);
    return fChain->Stroke(chain, origin, last);
}

void StrokeGatherer::MergeFrom(StrokeGatherer& other)
{
    const IntRect box = other.fDirty;
    if (!box.IsValid())
        return;
    _Touch(box.left, box.top, box.right, box.bottom);
    // Rows start on 16-byte boundaries and have slack after the last, and
    // outside its box the other mask is zero: whole 16-byte groups do.
    const int32 left = box.left & ~15;
    for (int32 y = box.top; y <= box.bottom; y++) {
        uint8* to = Row(y);
        const uint8* from = other.Row(y);
        for (int32 x = left; x <= box.right; x += 16) {
#if defined(__SSE2__)
            __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(to + x));
            __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(from + x));
            _mm_store_si128(reinterpret_cast<__m128i*>(to + x), _mm_max_epu8(a, b));
#else
            for (int32 i = 0; i < 16; i++)
                to[x + i] = std::max(to[x + i], from[x + i]);
#endif
        }
    }
    other.Clear();
}

void StrokeGatherer::Clear()
{
    _WaitForWorker();
    if (!fDirty.IsValid())
        return;
    int32 width = fDirty.right - fDirty.left + 1;
    for (int32 y = fDirty.top; y <= fDirty.bottom; y++)
        std::memset(Row(y) + fDirty.left, 0, size_t(width));
    fDirty = IntRect { INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN };
}

} // namespace platform
