// Fuzzes the bitmap stream: a stream made empty (written to, as by a
// translator, so that its header makes a bitmap) or made from a small
// bitmap (read, as by a translator), then any sequence of its operations.
#include <Bitmap.h>
#include <BitmapStream.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <vector>

// A header may ask for a bitmap of up to 2 GiB, which BBitmap then tries to
// allocate: beyond 64 MiB the allocation fails here instead, which is the
// same path a machine short of memory takes and keeps the runs fast.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=64";
}

namespace {

constexpr color_space kSpaces[]
    = { B_RGB32, B_RGBA32, B_RGB24, B_CMAP8, B_GRAY8, B_GRAY1, B_RGB32_BIG, B_NO_COLOR_SPACE };

off_t AnyOffset(FuzzedDataProvider& input)
{
    switch (input.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
        return input.ConsumeIntegralInRange<off_t>(-8, 4096);
    case 1:
        return input.ConsumeIntegral<off_t>();
    default:
        return input.PickValueInArray<off_t>({ INT64_MAX, INT64_MIN, INT64_MAX - 31, 32, 0 });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    std::unique_ptr<BBitmapStream> stream;
    if (input.ConsumeBool()) {
        stream = std::make_unique<BBitmapStream>();
        // Most inputs should reach a bitmap: start with a header as given.
        std::vector<uint8> header = input.ConsumeBytes<uint8>(32);
        stream->Write(header.data(), header.size());
    } else {
        const float right = input.ConsumeIntegralInRange<int>(0, 63);
        const float bottom = input.ConsumeIntegralInRange<int>(0, 63);
        auto* bitmap = new BBitmap(BRect(0, 0, right, bottom), input.PickValueInArray(kSpaces));
        stream = std::make_unique<BBitmapStream>(bitmap->IsValid() ? bitmap : nullptr);
        if (!bitmap->IsValid())
            delete bitmap;
    }

    std::vector<uint8> buffer;
    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange<int>(0, 7)) {
        case 0: {
            std::vector<uint8> bytes = input.ConsumeBytes<uint8>(input.ConsumeIntegral<uint16>());
            stream->Write(bytes.data(), bytes.size());
            break;
        }
        case 1: {
            off_t at = AnyOffset(input);
            std::vector<uint8> bytes = input.ConsumeBytes<uint8>(input.ConsumeIntegral<uint16>());
            stream->WriteAt(at, bytes.data(), bytes.size());
            break;
        }
        case 2:
            buffer.resize(input.ConsumeIntegral<uint16>());
            stream->Read(buffer.data(), buffer.size());
            break;
        case 3: {
            off_t at = AnyOffset(input);
            buffer.resize(input.ConsumeIntegral<uint16>());
            stream->ReadAt(at, buffer.data(), buffer.size());
            break;
        }
        case 4: {
            off_t at = AnyOffset(input);
            stream->Seek(at, input.ConsumeIntegralInRange<uint32>(0, 3));
            break;
        }
        case 5:
            stream->SetSize(AnyOffset(input));
            break;
        case 6: {
            BBitmap* bitmap = nullptr;
            if (stream->DetachBitmap(&bitmap) == B_OK) {
                // What was written must be a whole, valid bitmap.
                if (bitmap == nullptr || !bitmap->IsValid())
                    __builtin_trap();
                delete bitmap;
            }
            break;
        }
        default: {
            off_t whole = 0;
            stream->GetSize(&whole);
            if (whole != stream->Size() || stream->Position() < 0)
                __builtin_trap();
            break;
        }
        }
    }
    return 0;
}
