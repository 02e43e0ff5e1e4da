// The texts of status codes (StatusText.h). errno values and 0 keep the C
// library's texts, taken through the XSI strerror_r, which never calls
// strerror back.
#include <StatusText.h>

#include <Errors.h>

#include <cstddef>
#include <cstdio>

// Turns a status code into text, choosing the source by sign. A negative status is looked up in a
// fixed table of literals, and one the table lacks is printed in hex. Zero and positive numbers go
// to the C library, with a plain number as the fallback. Whatever is not a literal is built in one
// buffer per thread, so such a text lasts only until that thread's next call that writes the
// buffer.
extern "C" int __xpg_strerror_r(int error, char* buffer, size_t size);

namespace {

// Returns a literal, which stays valid for the whole run, or null so that the caller can print the
// number instead. Two codes with the same value cannot both have a case here, because duplicate
// case labels do not compile.
const char* PlatformText(int status)
{
    switch (status) {
    case B_NO_MEMORY:
        return "Out of memory";
    case B_IO_ERROR:
        return "I/O error";
    case B_PERMISSION_DENIED:
        return "Permission denied";
    case B_BAD_INDEX:
        return "Index not in range for the data set";
    case B_BAD_TYPE:
        return "Bad argument type passed to function";
    case B_BAD_VALUE:
        return "Invalid argument";
    case B_MISMATCHED_VALUES:
        return "Mismatched values passed to function";
    case B_NAME_NOT_FOUND:
        return "Name not found";
    case B_NAME_IN_USE:
        return "Name in use";
    case B_TIMED_OUT:
        return "Operation timed out";
    case B_INTERRUPTED:
        return "Interrupted system call";
    case B_WOULD_BLOCK:
        return "Operation would block";
    case B_CANCELED:
        return "Operation canceled";
    case B_NO_INIT:
        return "Initialization failed";
    case B_BUSY:
        return "Device or resource busy";
    case B_NOT_ALLOWED:
        return "Operation not allowed";
    case B_BAD_DATA:
        return "Bad data";
    case B_DONT_DO_THAT:
        return "Operation not permitted here";
    case B_ERROR:
        return "General system error";
    case B_BAD_SEM_ID:
        return "Bad semaphore ID";
    case B_NO_MORE_SEMS:
        return "No more semaphores";
    case B_BAD_THREAD_ID:
        return "Bad thread ID";
    case B_NO_MORE_THREADS:
        return "No more threads";
    case B_BAD_THREAD_STATE:
        return "Thread is in the wrong state";
    case B_BAD_TEAM_ID:
        return "Bad team ID";
    case B_BAD_PORT_ID:
        return "Bad port ID";
    case B_NO_MORE_PORTS:
        return "No more ports";
    case B_BAD_REPLY:
        return "Bad reply";
    case B_DUPLICATE_REPLY:
        return "Duplicate reply";
    case B_MESSAGE_TO_SELF:
        return "Cannot send a message to oneself";
    case B_BAD_HANDLER:
        return "Bad handler";
    case B_ALREADY_RUNNING:
        return "Already running";
    case B_LAUNCH_FAILED:
        return "Launch failed";
    case B_AMBIGUOUS_APP_LAUNCH:
        return "Ambiguous application launch";
    case B_UNKNOWN_MIME_TYPE:
        return "Unknown MIME type";
    case B_BAD_SCRIPT_SYNTAX:
        return "Bad script syntax";
    case B_FILE_ERROR:
        return "File error";
    case B_FILE_NOT_FOUND:
        return "File not found";
    case B_FILE_EXISTS:
        return "File exists";
    case B_ENTRY_NOT_FOUND:
        return "Entry not found";
    case B_NAME_TOO_LONG:
        return "Name too long";
    case B_NOT_A_DIRECTORY:
        return "Not a directory";
    case B_DIRECTORY_NOT_EMPTY:
        return "Directory not empty";
    case B_DEVICE_FULL:
        return "No space left on device";
    case B_READ_ONLY_DEVICE:
        return "Read-only device";
    case B_IS_A_DIRECTORY:
        return "Is a directory";
    case B_NO_MORE_FDS:
        return "No more file descriptors";
    case B_CROSS_DEVICE_LINK:
        return "Cross-device link";
    case B_LINK_LIMIT:
        return "Too many symbolic links";
    case B_BUSTED_PIPE:
        return "Broken pipe";
    case B_UNSUPPORTED:
        return "Operation not supported";
    case B_PARTITION_TOO_SMALL:
        return "Partition too small";
    case B_NO_TRANSLATOR:
        return "No translator found";
    case B_ILLEGAL_DATA:
        return "Illegal data";
    case B_NOT_SUPPORTED:
        return "Not supported";
    default:
        return nullptr;
    }
}

// One buffer for each thread keeps threads from overwriting each other's texts. Within a thread
// the texts for errors 2 and 13 share the same pointer, so the first must be copied before the
// second is asked for.
thread_local char tBuffer[128];

} // namespace

const char* platform::StatusText(status_t status)
{
    // Zero is not negative, so success takes the C library's text.
    if (status < 0) {
        if (const char* text = PlatformText(status))
            return text;
        // The cast shows the code's two's complement bits: an unlisted -5 would read 0xfffffffb.
        std::snprintf(tBuffer, sizeof(tBuffer), "Unrecognised status 0x%08x", unsigned(status));
        return tBuffer;
    }
    // A non-zero result means that the number is unknown or its text did not fit. The buffer is
    // then written afresh, so an unknown 9999 reads "Error number 9999".
    if (__xpg_strerror_r(status, tBuffer, sizeof(tBuffer)) != 0)
        std::snprintf(tBuffer, sizeof(tBuffer), "Error number %d", status);
    return tBuffer;
}
