// The program's strerror(): the texts of StatusText(), so that a status
// code shown with strerror reads as the platform's text. This file is not
// part of the kernel's library but an object of its own on the link line of
// every program that links the kernel: an object there always wins over a
// shared library's strerror (the C library's, or a sanitizer runtime's that
// comes first), where a member of a static library would be pulled in only
// if nothing before it defined the name.
#include <StatusText.h>

extern "C" char* strerror(int error) noexcept
{
    return const_cast<char*>(platform::StatusText(error));
}
