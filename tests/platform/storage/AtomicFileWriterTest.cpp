#include "StorageFixture.h"

#include <AtomicFileWriter.h>
#include <Directory.h>

#include <dirent.h>

#include <cstring>

class AtomicFileWriterTest : public ScratchFolder {
protected:
    int CountEntries() const
    {
        BDirectory folder(fRoot.c_str());
        return folder.CountEntries();
    }
};

TEST_F(AtomicFileWriterTest, CommitReplacesTheFileAndKeepsItsPermissions)
{
    WriteText("image.png", "a long old image that is longer than the new one");
    ASSERT_EQ(chmod(PathOf("image.png").c_str(), 0640), 0);
    entry_ref folder(fRoot.substr(0, fRoot.rfind('/')), fRoot.substr(fRoot.rfind('/') + 1));

    platform::AtomicFileWriter writer(&folder, "image.png");
    ASSERT_EQ(writer.InitCheck(), B_OK);
    ASSERT_EQ(writer.File()->Write("new", 3), 3);
    EXPECT_EQ(ReadText("image.png").substr(0, 6), "a long");
    ASSERT_EQ(writer.Commit(), B_OK);

    EXPECT_EQ(ReadText("image.png"), "new");
    EXPECT_EQ(ModeOf("image.png"), 0640u);
    EXPECT_EQ(CountEntries(), 1);
}

TEST_F(AtomicFileWriterTest, LinkIsSavedThroughAndStaysALink)
{
    ASSERT_EQ(mkdir(PathOf("real").c_str(), 0755), 0);
    WriteText("real/picture", "old");
    ASSERT_EQ(symlink("real/picture", PathOf("link").c_str()), 0);
    platform::AtomicFileWriter writer(PathOf("link").c_str());
    ASSERT_EQ(writer.InitCheck(), B_OK);
    writer.File()->Write("new", 3);
    ASSERT_EQ(writer.Commit(), B_OK);
    struct stat info;
    ASSERT_EQ(lstat(PathOf("link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadText("real/picture"), "new");
    EXPECT_EQ(BDirectory(PathOf("real").c_str()).CountEntries(), 1);
}

TEST_F(AtomicFileWriterTest, NewFileGetsTheUsualPermissions)
{
    mode_t mask = umask(022);
    {
        platform::AtomicFileWriter writer(PathOf("fresh").c_str());
        ASSERT_EQ(writer.InitCheck(), B_OK);
        writer.File()->Write("x", 1);
        ASSERT_EQ(writer.Commit(), B_OK);
    }
    umask(mask);
    EXPECT_EQ(ModeOf("fresh"), 0644u);
    EXPECT_EQ(ReadText("fresh"), "x");
}

TEST_F(AtomicFileWriterTest, GivingUpLeavesTheOldFileAndNoLitter)
{
    WriteText("keep", "precious");
    {
        BDirectory folder(fRoot.c_str());
        platform::AtomicFileWriter writer(&folder, "keep");
        ASSERT_EQ(writer.InitCheck(), B_OK);
        writer.File()->Write("half", 4);
        // Destroyed without Commit, as after a failed translation.
    }
    EXPECT_EQ(ReadText("keep"), "precious");
    EXPECT_EQ(CountEntries(), 1);

    {
        platform::AtomicFileWriter writer(PathOf("never").c_str());
        ASSERT_EQ(writer.InitCheck(), B_OK);
        writer.Abort();
        EXPECT_EQ(writer.File(), nullptr);
    }
    EXPECT_FALSE(Exists("never"));
    EXPECT_EQ(CountEntries(), 1);
}

TEST_F(AtomicFileWriterTest, RefusesWhereNoFileMayBeMadeOrReplaced)
{
    ASSERT_EQ(mkdir(PathOf("locked").c_str(), 0555), 0);
    WriteText("readonly", "protected");
    ASSERT_EQ(chmod(PathOf("readonly").c_str(), 0444), 0);
    ASSERT_EQ(mkdir(PathOf("folder").c_str(), 0755), 0);

    Unprivileged nobody;
    struct Case {
        std::string target;
        status_t expected;
    } cases[] = {
        { PathOf("locked/new"), B_PERMISSION_DENIED },
        { PathOf("missing/new"), B_ENTRY_NOT_FOUND },
        { PathOf("readonly"), B_PERMISSION_DENIED },
        { PathOf("folder"), B_IS_A_DIRECTORY },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        platform::AtomicFileWriter writer(c.target.c_str());
        EXPECT_EQ(writer.InitCheck(), c.expected);
        EXPECT_EQ(writer.File(), nullptr);
        EXPECT_NE(writer.Commit(), B_OK);
    }
    EXPECT_EQ(ReadText("readonly"), "protected");
    EXPECT_FALSE(Exists("locked/new"));
}

TEST_F(AtomicFileWriterTest, WritableFileInALockedFolderIsReplacedInPlaceOnlyOnCommit)
{
    ASSERT_EQ(mkdir(PathOf("shared").c_str(), 0777), 0);
    WriteText("shared/picture", "old picture");
    ASSERT_EQ(chmod(PathOf("shared/picture").c_str(), 0666), 0);
    ASSERT_EQ(chmod(PathOf("shared").c_str(), 0555), 0);
    Unprivileged nobody;
    {
        platform::AtomicFileWriter failing(PathOf("shared/picture").c_str());
        ASSERT_EQ(failing.InitCheck(), B_OK);
        failing.File()->Write("half", 4);
    }
    EXPECT_EQ(ReadText("shared/picture"), "old picture");
    platform::AtomicFileWriter writer(PathOf("shared/picture").c_str());
    ASSERT_EQ(writer.InitCheck(), B_OK);
    writer.File()->Write("new", 3);
    ASSERT_EQ(writer.Commit(), B_OK);
    EXPECT_EQ(ReadText("shared/picture"), "new");
}

TEST_F(AtomicFileWriterTest, NamesWithSlashesOrNothingAreRefused)
{
    entry_ref folder(fRoot, ".");
    for (const char* name : { "", "a/b", ".", ".." }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::AtomicFileWriter(&folder, name).InitCheck(), B_BAD_VALUE);
    }
    EXPECT_EQ(platform::AtomicFileWriter(&folder, nullptr).InitCheck(), B_BAD_VALUE);
}

TEST_F(AtomicFileWriterTest, KeepingWhatIsThereNeverReplacesAnyEntry)
{
    using Existing = platform::AtomicFileWriter::Existing;
    WriteText("file", "old");
    ASSERT_EQ(mkdir(PathOf("folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink("file", PathOf("link").c_str()), 0);
    ASSERT_EQ(symlink("gone", PathOf("dangling").c_str()), 0);
    entry_ref root(fRoot, ".");
    for (const char* name : { "file", "folder", "link", "dangling" }) {
        platform::AtomicFileWriter writer(&root, name, Existing::kKeep);
        EXPECT_EQ(writer.InitCheck(), B_FILE_EXISTS) << name;
    }

    // A name taken while the new file is written stays taken.
    platform::AtomicFileWriter late(&root, "late", Existing::kKeep);
    ASSERT_EQ(late.InitCheck(), B_OK);
    late.File()->Write("new", 3);
    WriteText("late", "theirs");
    EXPECT_EQ(late.Commit(), B_FILE_EXISTS);
    EXPECT_EQ(ReadText("late"), "theirs");
    EXPECT_EQ(ReadText("file"), "old");

    // The folder is the one the kernel finds: "link-to-sub/.." is sub's
    // parent, not the folder that holds the link.
    ASSERT_EQ(mkdir(PathOf("a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(PathOf("a/sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("a/sub", PathOf("to-sub").c_str()), 0);
    entry_ref parent(fRoot + "/to-sub/..", ".");
    platform::AtomicFileWriter fresh(&parent, "new", Existing::kKeep);
    ASSERT_EQ(fresh.InitCheck(), B_OK);
    fresh.File()->Write("new", 3);
    ASSERT_EQ(fresh.Commit(), B_OK);
    EXPECT_EQ(ReadText("a/new"), "new");
    EXPECT_EQ(CountEntries(), 7); // file folder link dangling late a to-sub
}
