#include "kernel/OutOfMemory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>

#include <sys/resource.h>

namespace platform {

namespace {

std::terminate_handler sPreviousHandler = nullptr;

// Writes without allocating: there may be no memory for anything else.
[[noreturn]] void EndWith(const char* what)
{
    std::fputs("whirligram: out of memory: ", stderr);
    std::fputs(what, stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

[[noreturn]] void HandleTermination()
{
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            EndWith("an allocation failed");
        } catch (const std::system_error& error) {
            // A thread that cannot start for want of memory or of a thread
            // slot: EAGAIN is what the C++ library reports for both.
            int code = error.code().value();
            if (code == EAGAIN || code == ENOMEM)
                EndWith("a thread could not start");
        } catch (...) {
        }
    }
    if (sPreviousHandler != nullptr)
        sPreviousHandler();
    std::abort();
}

} // namespace

void EndIfAddressSpaceTooSmall()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return;
    const unsigned long megabytes = (unsigned long)(limit.rlim_cur >> 20);
    if (megabytes >= kLeastAddressSpaceMegabytes)
        return;
    std::fprintf(stderr,
        "whirligram: out of memory: the address-space limit of %lu MB is below the %lu MB "
        "the program needs\n",
        megabytes, kLeastAddressSpaceMegabytes);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

void EndCleanlyWhenOutOfMemory()
{
    static std::once_flag once;
    std::call_once(once, [] { sPreviousHandler = std::set_terminate(HandleTermination); });
}

} // namespace platform
