// sd-bus, as the bridge calls it: through pointers that Load fills in from
// libsystemd when the bridge starts, so that a program that meets no
// session bus never loads that library and the ones it brings (a good part
// of a millisecond at every start). Every file of the kit that speaks to
// the bus includes this header instead of <systemd/sd-bus.h>; the names of
// the functions are then those pointers.
#pragma once

#include <systemd/sd-bus.h>

// The one list behind the declarations below, the definitions and the lookup in Load; X is applied
// to each name in turn. A function added here also needs its renaming line further down, or calls
// to it would still go to the library's own symbol and not through the pointer. One renamed but
// not listed would have no pointer to refer to.
#define WHIRLIGRAM_SD_BUS_FUNCTIONS(X)                                                             \
    X(sd_bus_add_fallback_vtable)                                                                  \
    X(sd_bus_add_object_vtable)                                                                    \
    X(sd_bus_call_method)                                                                          \
    X(sd_bus_call_method_async)                                                                    \
    X(sd_bus_error_free)                                                                           \
    X(sd_bus_error_set)                                                                            \
    X(sd_bus_flush_close_unref)                                                                    \
    X(sd_bus_get_events)                                                                           \
    X(sd_bus_get_fd)                                                                               \
    X(sd_bus_get_timeout)                                                                          \
    X(sd_bus_get_unique_name)                                                                      \
    X(sd_bus_message_append)                                                                       \
    X(sd_bus_message_close_container)                                                              \
    X(sd_bus_message_get_path)                                                                     \
    X(sd_bus_message_is_method_error)                                                              \
    X(sd_bus_message_new_method_return)                                                            \
    X(sd_bus_message_new_signal)                                                                   \
    X(sd_bus_message_open_container)                                                               \
    X(sd_bus_message_read)                                                                         \
    X(sd_bus_message_unref)                                                                        \
    X(sd_bus_new)                                                                                  \
    X(sd_bus_process)                                                                              \
    X(sd_bus_reply_method_return)                                                                  \
    X(sd_bus_send)                                                                                 \
    X(sd_bus_set_address)                                                                          \
    X(sd_bus_set_bus_client)                                                                       \
    X(sd_bus_set_method_call_timeout)                                                              \
    X(sd_bus_start)                                                                                \
    X(sd_bus_unref)

namespace platform::accessibility::sdbus {

// The type is taken from the library's own prototype, so a pointer cannot disagree with its
// function, variable arguments included. For sd_bus_new this gives "extern decltype(&::sd_bus_new)
// sd_bus_new;". The leading colons pick the global function, not the pointer of the same name, and
// because decltype does not evaluate its operand, nothing here makes the program link against the
// library.
#define WHIRLIGRAM_SD_BUS_DECLARE(name) extern decltype(&::name) name;
// Has to come before the renaming below. Once a name is a macro, "::name" would expand to the
// pointer's full name, and the declaration would no longer describe the library's function.
WHIRLIGRAM_SD_BUS_FUNCTIONS(WHIRLIGRAM_SD_BUS_DECLARE)
#undef WHIRLIGRAM_SD_BUS_DECLARE

// Loads the library and finds every function; false (and nothing may be
// called) when one is missing. Once, from the bridge's thread.
bool Load();

// What a vtable's start points at: the library only asks that it is set.
extern const unsigned kVTableFormat;

} // namespace platform::accessibility::sdbus

#ifndef WHIRLIGRAM_SD_BUS_LOADER
// From here on the plain name stands for the pointer, whether it is called or passed on. The name
// inside the replacement is not expanded again, so a macro may mention itself. The pointers are
// null until Load has run, so a call before that crashes. The system header was included above,
// before these lines, so its own declarations keep their names.
#define sd_bus_add_fallback_vtable platform::accessibility::sdbus::sd_bus_add_fallback_vtable
#define sd_bus_add_object_vtable platform::accessibility::sdbus::sd_bus_add_object_vtable
#define sd_bus_call_method platform::accessibility::sdbus::sd_bus_call_method
#define sd_bus_call_method_async platform::accessibility::sdbus::sd_bus_call_method_async
#define sd_bus_error_free platform::accessibility::sdbus::sd_bus_error_free
#define sd_bus_error_set platform::accessibility::sdbus::sd_bus_error_set
// The bridge's destructor calls this only when fBus is set, which cannot happen before Load has
// succeeded.
#define sd_bus_flush_close_unref platform::accessibility::sdbus::sd_bus_flush_close_unref
#define sd_bus_get_events platform::accessibility::sdbus::sd_bus_get_events
#define sd_bus_get_fd platform::accessibility::sdbus::sd_bus_get_fd
#define sd_bus_get_timeout platform::accessibility::sdbus::sd_bus_get_timeout
#define sd_bus_get_unique_name platform::accessibility::sdbus::sd_bus_get_unique_name
// Takes variable arguments, so the compiler does not compare them with the type string: "sii"
// needs a C string and two ints, "d" a double.
#define sd_bus_message_append platform::accessibility::sdbus::sd_bus_message_append
#define sd_bus_message_close_container                                                             \
    platform::accessibility::sdbus::sd_bus_message_close_container
#define sd_bus_message_get_path platform::accessibility::sdbus::sd_bus_message_get_path
#define sd_bus_message_is_method_error                                                             \
    platform::accessibility::sdbus::sd_bus_message_is_method_error
#define sd_bus_message_new_method_return                                                           \
    platform::accessibility::sdbus::sd_bus_message_new_method_return
#define sd_bus_message_new_signal platform::accessibility::sdbus::sd_bus_message_new_signal
#define sd_bus_message_open_container platform::accessibility::sdbus::sd_bus_message_open_container
// Strings read this way belong to the message and end with it, so callers copy what they want to
// keep.
#define sd_bus_message_read platform::accessibility::sdbus::sd_bus_message_read
#define sd_bus_message_unref platform::accessibility::sdbus::sd_bus_message_unref
#define sd_bus_new platform::accessibility::sdbus::sd_bus_new
#define sd_bus_process platform::accessibility::sdbus::sd_bus_process
#define sd_bus_reply_method_return platform::accessibility::sdbus::sd_bus_reply_method_return
#define sd_bus_send platform::accessibility::sdbus::sd_bus_send
#define sd_bus_set_address platform::accessibility::sdbus::sd_bus_set_address
#define sd_bus_set_bus_client platform::accessibility::sdbus::sd_bus_set_bus_client
#define sd_bus_set_method_call_timeout                                                             \
    platform::accessibility::sdbus::sd_bus_set_method_call_timeout
#define sd_bus_start platform::accessibility::sdbus::sd_bus_start
#define sd_bus_unref platform::accessibility::sdbus::sd_bus_unref

// The header's own start refers to a variable of the library.
#undef SD_BUS_VTABLE_START
// Begins a table such as kValueVTable and must be its first row. The element size tells the
// library how far apart the rows are, and the flags given here concern the table as a whole. The
// format reference is the address of a variable of our own, so building a table needs no symbol
// from the library and can be done before Load.
#define SD_BUS_VTABLE_START(_flags)                                                                \
    {                                                                                              \
        .type = _SD_BUS_VTABLE_START, .flags = _flags, \
        .x = { \
            .start = { \
                .element_size = sizeof(sd_bus_vtable), \
                .features = _SD_BUS_VTABLE_PARAM_NAMES, \
                .vtable_format_reference = &platform::accessibility::sdbus::kVTableFormat, \
            }, \
        },                                           \
    }
#endif
