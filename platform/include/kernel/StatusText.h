// The texts of status codes, for telling the user why something failed.
//
// The platform's own codes (all negative) have texts of their own; errno
// values (positive) and B_OK keep the C library's. Every program linked
// with the kernel kit also gets the C library's strerror() defined as this
// same function (StrError.cpp, which the build puts on each program's link
// line as an object of its own), so that strerror(status) on a status code
// reads as the platform's text; a source that shows status codes with
// strerror includes this header to say so. Libraries that call strerror
// with an errno value get the C library's text either way.
#pragma once

#include <SupportDefs.h>

#include <cstring>

namespace platform {

// Never null. A text of the platform's own lives for the whole program;
// any other stays valid until the calling thread's next call.
const char* StatusText(status_t status);

} // namespace platform
