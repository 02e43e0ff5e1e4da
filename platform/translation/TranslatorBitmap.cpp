/*
 * Converts the 32-byte header of the raw bitmap stream between big-endian bytes and a
 * TranslatorBitmap. Reading decodes the fields and then checks them against each other, so B_OK
 * means that the sizes agree. Writing checks nothing but the stream pointer. The encoder and the
 * decoder use the same byte offsets and must change together.
 */
#include <TranslatorFormats.h>

#include <DataIO.h>

#include <cmath>
#include <cstring>

namespace platform {

namespace {

void PutBig32(uint8* out, uint32 value)
{
    out[0] = uint8(value >> 24);
    out[1] = uint8(value >> 16);
    out[2] = uint8(value >> 8);
    out[3] = uint8(value);
}

uint32 GetBig32(const uint8* in)
{
    return uint32(in[0]) << 24 | uint32(in[1]) << 16 | uint32(in[2]) << 8 | uint32(in[3]);
}

// Copies the bits with memcpy, since reading a float through an integer pointer breaks the
// aliasing rules. 1.0f goes out as 3F 80 00 00.
void PutFloat(uint8* out, float value)
{
    uint32 bits;
    memcpy(&bits, &value, 4);
    PutBig32(out, bits);
}

float GetFloat(const uint8* in)
{
    uint32 bits = GetBig32(in);
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

// The limit stays below 2^24, up to which a float holds whole numbers exactly. NaN and the
// infinities fail too.
bool IsWhole(float value)
{
    return std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e7f;
}

} // namespace

size_t BytesPerPixel(color_space space)
{
    switch (space) {
    case B_RGB32:
    case B_RGBA32:
    case B_RGB32_BIG:
    case B_RGBA32_BIG:
        return 4;
    case B_RGB24:
        return 3;
    case B_CMAP8:
    case B_GRAY8:
        return 1;
    default:
        return 0;
    }
}

void EncodeTranslatorBitmap(const TranslatorBitmap& header, uint8 bytes[32])
{
    PutBig32(bytes + 0, header.magic);
    PutFloat(bytes + 4, header.bounds.left);
    PutFloat(bytes + 8, header.bounds.top);
    PutFloat(bytes + 12, header.bounds.right);
    PutFloat(bytes + 16, header.bounds.bottom);
    PutBig32(bytes + 20, header.rowBytes);
    PutBig32(bytes + 24, uint32(header.colors));
    PutBig32(bytes + 28, header.dataSize);
}

void DecodeTranslatorBitmap(const uint8 bytes[32], TranslatorBitmap* header)
{
    header->magic = GetBig32(bytes + 0);
    header->bounds = BRect(
        GetFloat(bytes + 4), GetFloat(bytes + 8), GetFloat(bytes + 12), GetFloat(bytes + 16));
    header->rowBytes = GetBig32(bytes + 20);
    header->colors = color_space(GetBig32(bytes + 24));
    header->dataSize = GetBig32(bytes + 28);
}

status_t ReadTranslatorBitmap(BPositionIO* stream, TranslatorBitmap* header)
{
    if (stream == nullptr || header == nullptr)
        return B_BAD_VALUE;
    uint8 bytes[32];
    size_t got = 0;
    status_t status = stream->ReadExactly(bytes, sizeof bytes, &got);
    // The magic is judged before the read status: a short stream of another format gives
    // B_NO_TRANSLATOR, while one that has the magic but ends early gives the read error.
    if (got >= 4 && GetBig32(bytes) != B_TRANSLATOR_BITMAP)
        return B_NO_TRANSLATOR;
    if (status != B_OK)
        return got < 4 ? B_NO_TRANSLATOR : status;
    DecodeTranslatorBitmap(bytes, header);
    const BRect& bounds = header->bounds;
    if (!IsWhole(bounds.left) || !IsWhole(bounds.top) || !IsWhole(bounds.right)
        || !IsWhole(bounds.bottom) || !bounds.IsValid())
        return B_BAD_DATA;
    size_t pixelSize = BytesPerPixel(header->colors);
    if (pixelSize == 0)
        return B_BAD_DATA;
    // Bounds include both edges, so 0 to 639 is 640 pixels. At 4 bytes each, rowBytes must be at
    // least 2560 (padding is allowed), and 480 such rows need a dataSize of exactly 1228800. The
    // 64-bit products cannot wrap.
    uint64 width = uint64(bounds.IntegerWidth()) + 1;
    uint64 height = uint64(bounds.IntegerHeight()) + 1;
    if (header->rowBytes < width * pixelSize
        || uint64(header->dataSize) != height * header->rowBytes)
        return B_BAD_DATA;
    return B_OK;
}

status_t WriteTranslatorBitmap(BPositionIO* stream, const TranslatorBitmap& header)
{
    if (stream == nullptr)
        return B_BAD_VALUE;
    uint8 bytes[32];
    EncodeTranslatorBitmap(header, bytes);
    return stream->WriteExactly(bytes, sizeof bytes);
}

} // namespace platform
