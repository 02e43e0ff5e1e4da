/*
 * Checks how files are opened, read, written and resized, comparing the outcome with what an
 * independent stream reads from the disk. The first test is driven by a table of mode flags; the
 * others cover access direction, positional access and failures to open. Where contents are
 * checked after writing through a scoped file object, that object is closed first. Access errors
 * are partly tested by sign alone, which leaves the exact code open.
 */
#include "StorageFixture.h"

#include <Directory.h>
#include <File.h>

#include <cstring>

class FileTest : public ScratchFolder { };

// One attempt to open the file: the starting state and mode go in, the status and the contents
// left on disk come out.
struct OpenModeCase {
    const char* what;
    bool fileExists;
    uint32 mode;
    status_t expectedStatus;
    const char* written; // written after opening, when it opened
    const char* expectedContents; // null: the file must not exist
};

TEST_F(FileTest, OpenModesCreateEraseAndRefuseAsTheirFlagsSay)
{
    // Without the erase flag, old bytes past the write survive: "AB" over "old contents" replaces
    // "ol" and gives "ABd contents". With it, "AB" is the whole file.
    const OpenModeCase cases[] = {
        { "create makes a missing file", false, B_WRITE_ONLY | B_CREATE_FILE, B_OK, "new", "new" },
        { "without create a missing file stays missing", false, B_WRITE_ONLY, B_ENTRY_NOT_FOUND, "",
            nullptr },
        { "without erase the start is overwritten", true, B_WRITE_ONLY | B_CREATE_FILE, B_OK, "AB",
            "ABd contents" },
        { "erase empties an existing file", true, B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE, B_OK,
            "AB", "AB" },
        { "fail-if-exists leaves an existing file alone", true,
            B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS, B_FILE_EXISTS, "", "old contents" },
        { "fail-if-exists makes a missing file", false,
            B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS, B_OK, "x", "x" },
        { "open-at-end appends", true, B_WRITE_ONLY | B_OPEN_AT_END, B_OK, "+", "old contents+" },
        { "read-only opens an existing file", true, B_READ_ONLY, B_OK, "", "old contents" },
    };
    for (const OpenModeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous row left behind. The result is ignored because there may be no
        // file to remove.
        unlink(PathOf("f").c_str());
        if (c.fileExists)
            WriteText("f", "old contents");
        BDirectory folder(fRoot.c_str());
        ASSERT_EQ(folder.InitCheck(), B_OK);
        {
            // The inner scope closes the file before its contents are checked below.
            BFile file(&folder, "f", c.mode);
            ASSERT_EQ(file.InitCheck(), c.expectedStatus);
            // Rows that expect a failure, or have nothing to write, skip this step.
            if (file.InitCheck() == B_OK && c.written[0] != '\0') {
                EXPECT_EQ(file.Write(c.written, strlen(c.written)), ssize_t(strlen(c.written)));
            }
        }
        if (c.expectedContents == nullptr) {
            EXPECT_FALSE(Exists("f"));
        } else {
            EXPECT_EQ(ReadText("f"), c.expectedContents);
        }
    }
}

TEST_F(FileTest, ReadOnlyFileRefusesWritesAndWriteOnlyRefusesReads)
{
    WriteText("f", "abc");
    BFile reader(PathOf("f").c_str(), B_READ_ONLY);
    ASSERT_EQ(reader.InitCheck(), B_OK);
    EXPECT_LT(reader.Write("x", 1), 0);
    BFile writer(PathOf("f").c_str(), B_WRITE_ONLY);
    char byte;
    EXPECT_LT(writer.Read(&byte, 1), 0);
    EXPECT_EQ(ReadText("f"), "abc");
}

TEST_F(FileTest, IsAPositionIOWithSeekSizeAndPositionalAccess)
{
    BFile file((fRoot + "/io").c_str(), B_READ_WRITE | B_CREATE_FILE);
    ASSERT_EQ(file.InitCheck(), B_OK);
    BPositionIO* io = &file;
    EXPECT_EQ(io->Write("hello world", 11), 11);
    EXPECT_EQ(io->Position(), 11);
    // Positional writes leave the stream position alone, so it is still 11 on the next line.
    EXPECT_EQ(io->WriteAt(0, "J", 1), 1);
    EXPECT_EQ(io->Position(), 11);
    // The end is at 11, and 11 - 5 = 6 is where "world" starts.
    EXPECT_EQ(io->Seek(-5, SEEK_END), 6);
    char buffer[16] = {};
    // Five bytes are left, so the read is short. The zeroed buffer supplies the terminator that
    // the string comparison needs.
    EXPECT_EQ(io->Read(buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(io->ReadAt(0, buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "Jello");
    EXPECT_EQ(io->SetSize(5), B_OK);
    off_t size = 0;
    EXPECT_EQ(io->GetSize(&size), B_OK);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(ReadText("io"), "Jello");
}

TEST_F(FileTest, FileFromRefAndFromFolderAndNameReachTheSameFile)
{
    entry_ref ref(fRoot, "same");
    {
        BFile file(&ref, B_WRITE_ONLY | B_CREATE_FILE);
        ASSERT_EQ(file.InitCheck(), B_OK);
        file.Write("1", 1);
    }
    BDirectory folder(fRoot.c_str());
    BFile again(&folder, "same", B_READ_ONLY);
    char byte = 0;
    EXPECT_EQ(again.Read(&byte, 1), 1);
    EXPECT_EQ(byte, '1');
}

TEST_F(FileTest, FolderThatLetsNoFileBeMadeGivesAnError)
{
    // Mode 0555 allows the folder to be listed and entered, but not to receive new files.
    ASSERT_EQ(mkdir(PathOf("locked").c_str(), 0555), 0);
    BDirectory locked(PathOf("locked").c_str());
    BDirectory missing(PathOf("missing").c_str());
    EXPECT_EQ(missing.InitCheck(), B_ENTRY_NOT_FOUND);
    // Root would pass the permission check, so the privileges drop before the files are opened.
    // The fixture's 0755 on the scratch folder keeps it reachable for that user. Leaving the test
    // restores root before the fixture cleans up.
    Unprivileged nobody;
    BFile inLocked(&locked, "f", B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
    EXPECT_EQ(inLocked.InitCheck(), B_PERMISSION_DENIED);
    BFile inMissing(&missing, "f", B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
    // Opening through a folder object that failed must itself fail, and the file must then refuse
    // writes.
    EXPECT_NE(inMissing.InitCheck(), B_OK);
    EXPECT_LT(inMissing.Write("x", 1), 0);
    EXPECT_FALSE(Exists("locked/f"));
}

TEST_F(FileTest, FolderIsNotAFile)
{
    ASSERT_EQ(mkdir(PathOf("sub").c_str(), 0755), 0);
    BFile file(PathOf("sub").c_str(), B_READ_ONLY);
    // A plain read-only POSIX open succeeds on a folder, so that call alone can't produce this
    // status.
    EXPECT_EQ(file.InitCheck(), B_IS_A_DIRECTORY);
}
