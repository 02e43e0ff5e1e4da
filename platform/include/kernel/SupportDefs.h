// Basic types and helpers shared by every kit of the platform layer.
//
// Four-character codes ('draw', 'red') are written as multi-character
// literals. g++ gives such a literal the value the platform expects: the
// first character is the most significant byte, so 'draw' == 0x64726177 and
// 'red' == 0x00726564. The build passes -Wno-multichar to silence the warning
// about them; code that must not depend on the compiler can use B_FOUR_CC.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef int64 bigtime_t; // microseconds
typedef uint32 type_code;
typedef uint32 perform_code;
typedef int64 off_t_platform;

#include <Errors.h>

constexpr uint32 B_FOUR_CC(char a, char b, char c, char d)
{
    return (uint32(uint8(a)) << 24) | (uint32(uint8(b)) << 16) | (uint32(uint8(c)) << 8)
        | uint32(uint8(d));
}

static_assert('draw' == 0x64726177, "multi-character literals must have the platform's value");
static_assert('red' == 0x00726564, "three-character literals keep a zero top byte");

// Type codes of message fields and of raw data.
enum : type_code {
    B_ANY_TYPE = 'ANYT',
    B_BOOL_TYPE = 'BOOL',
    B_CHAR_TYPE = 'CHAR',
    B_DOUBLE_TYPE = 'DBLE',
    B_FLOAT_TYPE = 'FLOT',
    B_INT8_TYPE = 'BYTE',
    B_INT16_TYPE = 'SHRT',
    B_INT32_TYPE = 'LONG',
    B_INT64_TYPE = 'LLNG',
    B_UINT32_TYPE = 'ULNG',
    B_UINT64_TYPE = 'ULLG',
    B_MESSAGE_TYPE = 'MSGG',
    B_MESSENGER_TYPE = 'MSNG',
    B_MIME_TYPE = 'MIME',
    B_POINTER_TYPE = 'PNTR',
    B_POINT_TYPE = 'BPNT',
    B_RAW_TYPE = 'RAWT',
    B_RECT_TYPE = 'RECT',
    B_REF_TYPE = 'RREF',
    B_RGB_COLOR_TYPE = 'RGBC',
    B_STRING_TYPE = 'CSTR',
};

#ifndef B_PLATFORM_UNUSED
#define B_PLATFORM_UNUSED(x) (void)(x)
#endif
