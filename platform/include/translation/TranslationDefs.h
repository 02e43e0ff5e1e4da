// Basic types of the translation kit: translator ids, the record that
// describes a format a translator reads or writes, and the record that
// Identify fills in.
#pragma once

#include <SupportDefs.h>

typedef uint32 translator_id;

// Asks a translator for whatever it writes best (its own format).
constexpr uint32 B_TRANSLATOR_ANY_TYPE = 0;

constexpr int32 B_MIME_TYPE_LENGTH = 251;

struct translation_format {
    uint32 type; // the format's type code ('PNG ', 'bits', ...)
    uint32 group; // the family (B_TRANSLATOR_BITMAP for images)
    float quality; // how well the translator keeps the data, 0 to 1
    float capability; // how much of the format it handles, 0 to 1
    char MIME[B_MIME_TYPE_LENGTH];
    char name[B_MIME_TYPE_LENGTH];
};

struct translator_info {
    uint32 type;
    translator_id translator;
    uint32 group;
    float quality;
    float capability;
    char name[B_MIME_TYPE_LENGTH];
    char MIME[B_MIME_TYPE_LENGTH];
};
