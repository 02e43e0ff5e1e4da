// BAppFileInfo: an application's identity as its executable carries it.
//
// Reads the resources that describe an application (its file type,
// signature, launch flags, version records and icons) from a file through
// BResources. Everything is read once, at SetTo; the file may be closed
// afterwards. Status codes: B_OK; the BResources status when the file has no
// readable resources (see Resources.h); B_BAD_VALUE for a null argument;
// B_ENTRY_NOT_FOUND when the resource is absent; B_BAD_DATA when it has the
// wrong size or an unterminated text.
//
// An object is used by one thread at a time.
#pragma once

#include <Mime.h>
#include <Resources.h>
#include <SupportDefs.h>

class BBitmap;
class BFile;

// Launch behaviour, the value of the application-flags resource.
enum : uint32 {
    B_SINGLE_LAUNCH = 0x0,
    B_MULTIPLE_LAUNCH = 0x1,
    B_EXCLUSIVE_LAUNCH = 0x2,
    B_LAUNCH_MASK = 0x3,
    B_BACKGROUND_APP = 0x4,
    B_ARGV_ONLY = 0x8,
};

// The variety of a version record.
enum : uint32 {
    B_DEVELOPMENT_VERSION = 0,
    B_ALPHA_VERSION = 1,
    B_BETA_VERSION = 2,
    B_GAMMA_VERSION = 3,
    B_GOLDEN_MASTER_VERSION = 4,
    B_FINAL_VERSION = 5,
};

// One version record: 340 bytes in the file, little-endian numbers, texts
// zero-terminated and zero-filled.
struct version_info {
    uint32 major;
    uint32 middle;
    uint32 minor;
    uint32 variety;
    uint32 internal;
    char short_info[64];
    char long_info[256];
};
static_assert(sizeof(version_info) == 340);

// Which of the two records of the version resource: the application's own,
// or that of the system it belongs to.
enum version_kind {
    B_APP_VERSION_KIND = 0,
    B_SYSTEM_VERSION_KIND = 1,
};

class BAppFileInfo {
public:
    BAppFileInfo();
    explicit BAppFileInfo(BFile* file);
    BAppFileInfo(const BAppFileInfo&) = delete;
    BAppFileInfo& operator=(const BAppFileInfo&) = delete;

    status_t SetTo(BFile* file);
    // Opens the file at path read-only.
    status_t SetTo(const char* path);
    status_t InitCheck() const;

    // The file's MIME type ("BEOS:TYPE"); the buffer holds B_MIME_TYPE_LENGTH bytes.
    status_t GetType(char* type) const;
    // The application's signature ("BEOS:APP_SIG"); B_MIME_TYPE_LENGTH bytes.
    status_t GetSignature(char* signature) const;
    // The launch flags ("BEOS:APP_FLAGS"), e.g. B_MULTIPLE_LAUNCH.
    status_t GetAppFlags(uint32* flags) const;
    // One record of "BEOS:APP_VERSION".
    status_t GetVersionInfo(version_info* info, version_kind kind) const;
    // The large (32 x 32, "BEOS:L:STD_ICON") or mini (16 x 16, "BEOS:M:STD_ICON")
    // icon, into a bitmap whose bounds are exactly that size. A B_CMAP8 bitmap
    // gets the indexes as they are; a B_RGB32 or B_RGBA32 one gets the colours
    // of the system colour map, opaque, with B_TRANSPARENT_MAGIC_RGBA32 for
    // the transparent index. Another size or colour space gives B_BAD_VALUE.
    status_t GetIcon(BBitmap* icon, icon_size which) const;

private:
    status_t GetMimeString(const char* name, char* out) const;

    mutable BResources fResources;
};
