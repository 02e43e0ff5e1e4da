// Limits and flags of the storage kit.
#pragma once

#include <SupportDefs.h>

constexpr int32 B_FILE_NAME_LENGTH = 256; // a name, with its terminating zero
constexpr int32 B_PATH_NAME_LENGTH = 1024; // a path, with its terminating zero

// Open modes of BFile and BNode. The low two bits choose the access; the
// rest are flags that combine with it. They are the platform's values, not
// the C library's, and are translated when a file is opened.
enum : uint32 {
    B_READ_ONLY = 0x0000,
    B_WRITE_ONLY = 0x0001,
    B_READ_WRITE = 0x0002,
    B_ACCESS_MODE_MASK = 0x0003,

    B_CREATE_FILE = 0x0200, // create the file if it does not exist
    B_ERASE_FILE = 0x0400, // empty the file when it is opened
    B_FAIL_IF_EXISTS = 0x0800, // with B_CREATE_FILE: fail when the file exists
    B_OPEN_AT_END = 0x1000, // every write goes to the end of the file
};

// Kinds of node, for BDirectory::Contains.
enum node_flavor : int32 {
    B_FILE_NODE = 0x01,
    B_SYMLINK_NODE = 0x02,
    B_DIRECTORY_NODE = 0x04,
    B_ANY_NODE = 0x07,
};
