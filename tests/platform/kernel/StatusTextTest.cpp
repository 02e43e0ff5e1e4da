// strerror() gives readable texts for the platform's status codes and keeps
// the C library's texts for errno values; StatusText() gives the same.
#include <StatusText.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

// Feeds status codes to strerror() and checks the text that comes back, in three groups: platform
// codes with an exact wording, a long list that must merely avoid the fallback wordings, and plain
// errno values. The first group also asks platform::StatusText(), so the two functions cannot
// drift apart on those codes.
TEST(StatusText, PlatformCodesHaveTheirOwnTexts)
{
    const struct {
        status_t status;
        const char* text;
    } cases[] = {
        { B_ENTRY_NOT_FOUND, "Entry not found" },
        { B_NO_TRANSLATOR, "No translator found" },
        { B_ERROR, "General system error" },
        { B_NO_MEMORY, "Out of memory" },
        { B_BAD_VALUE, "Invalid argument" },
        { B_TIMED_OUT, "Operation timed out" },
        { B_PERMISSION_DENIED, "Permission denied" },
        { B_FILE_EXISTS, "File exists" },
        { B_NOT_SUPPORTED, "Not supported" },
        { B_BAD_PORT_ID, "Bad port ID" },
    };
    // The code is added to each failure message, because the texts alone would not tell which row
    // failed.
    for (const auto& c : cases) {
        EXPECT_STREQ(strerror(c.status), c.text) << c.status;
        EXPECT_STREQ(platform::StatusText(c.status), c.text) << c.status;
    }
}

TEST(StatusText, NoDeclaredCodeIsUnknown)
{
    // A code added to the platform has to be added here as well, since the list is written by
    // hand.
    const status_t codes[] = { B_NO_MEMORY, B_IO_ERROR, B_PERMISSION_DENIED, B_BAD_INDEX,
        B_BAD_TYPE, B_BAD_VALUE, B_MISMATCHED_VALUES, B_NAME_NOT_FOUND, B_NAME_IN_USE, B_TIMED_OUT,
        B_INTERRUPTED, B_WOULD_BLOCK, B_CANCELED, B_NO_INIT, B_BUSY, B_NOT_ALLOWED, B_BAD_DATA,
        B_DONT_DO_THAT, B_ERROR, B_BAD_SEM_ID, B_NO_MORE_SEMS, B_BAD_THREAD_ID, B_NO_MORE_THREADS,
        B_BAD_THREAD_STATE, B_BAD_TEAM_ID, B_BAD_PORT_ID, B_NO_MORE_PORTS, B_BAD_REPLY,
        B_DUPLICATE_REPLY, B_MESSAGE_TO_SELF, B_BAD_HANDLER, B_ALREADY_RUNNING, B_LAUNCH_FAILED,
        B_AMBIGUOUS_APP_LAUNCH, B_UNKNOWN_MIME_TYPE, B_BAD_SCRIPT_SYNTAX, B_FILE_ERROR,
        B_FILE_NOT_FOUND, B_FILE_EXISTS, B_ENTRY_NOT_FOUND, B_NAME_TOO_LONG, B_NOT_A_DIRECTORY,
        B_DIRECTORY_NOT_EMPTY, B_DEVICE_FULL, B_READ_ONLY_DEVICE, B_IS_A_DIRECTORY, B_NO_MORE_FDS,
        B_CROSS_DEVICE_LINK, B_LINK_LIMIT, B_BUSTED_PIPE, B_UNSUPPORTED, B_PARTITION_TOO_SMALL,
        B_NO_TRANSLATOR, B_ILLEGAL_DATA, B_NOT_SUPPORTED };
    for (status_t code : codes) {
        // Copied at once, because strerror() may reuse its buffer on the next call.
        const std::string text = strerror(code);
        EXPECT_EQ(text.find("Unknown error"), std::string::npos) << code << ": " << text;
        EXPECT_EQ(text.find("Unrecognised status"), std::string::npos) << code << ": " << text;
    }
}

TEST(StatusText, ErrnoValuesKeepTheLibraryTexts)
{
    // ENOENT keeps its own wording although B_ENTRY_NOT_FOUND reads "Entry not found", so the two
    // must stay distinct values.
    EXPECT_STREQ(strerror(ENOENT), "No such file or directory");
    EXPECT_STREQ(strerror(EACCES), "Permission denied");
    EXPECT_STREQ(strerror(0), "Success");
}
