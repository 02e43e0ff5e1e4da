/*
 * Checks folder listing, entry lookup and path handling against real files in a scratch folder.
 * Tests set up the disk with plain system calls or the fixture's helpers, act through the storage
 * classes, then look at the disk again by a separate route, so a wrong status and a wrong effect
 * are both noticed. References, entries and paths are converted into one another and compared,
 * since they must agree on one normalised spelling. The path tests at the end work on strings and
 * create no files.
 */
#include "StorageFixture.h"

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <Path.h>

#include <vector>

class DirectoryTest : public ScratchFolder { };

TEST_F(DirectoryTest, ListsEntriesSortedWithoutDotsAndRewinds)
{
    WriteText("b.png", "");
    WriteText("a.tga", "");
    ASSERT_EQ(mkdir(PathOf("c folder").c_str(), 0755), 0);
    BDirectory folder(fRoot.c_str());
    ASSERT_EQ(folder.InitCheck(), B_OK);
    // The walk below still yields three entries, so counting must not use up the listing.
    EXPECT_EQ(folder.CountEntries(), 3);

    std::vector<entry_ref> seen;
    entry_ref ref;
    while (folder.GetNextRef(&ref) == B_OK)
        seen.push_back(ref);
    // Asserted rather than expected, because the indexing below would run past the vector if an
    // entry were lacking.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], entry_ref(fRoot, "a.tga"));
    EXPECT_EQ(seen[1], entry_ref(fRoot, "b.png"));
    EXPECT_EQ(seen[2], entry_ref(fRoot, "c folder"));
    EXPECT_EQ(folder.GetNextRef(&ref), B_ENTRY_NOT_FOUND);

    // The digit "0" sorts before "a", so after the rewind the new file has to come first, ahead of
    // names that were already there.
    WriteText("0 new", "");
    ASSERT_EQ(folder.Rewind(), B_OK);
    ASSERT_EQ(folder.GetNextRef(&ref), B_OK);
    EXPECT_EQ(ref.name, "0 new");
    EXPECT_EQ(folder.CountEntries(), 4);
}

TEST_F(DirectoryTest, ContainsTellsKindsApart)
{
    WriteText("file", "");
    ASSERT_EQ(mkdir(PathOf("sub").c_str(), 0755), 0);
    // The target is relative, so it is resolved from the folder that holds the link, not from the
    // process's working directory.
    ASSERT_EQ(symlink("file", PathOf("link").c_str()), 0);
    BDirectory folder(fRoot.c_str());
    EXPECT_TRUE(folder.Contains("file"));
    EXPECT_TRUE(folder.Contains("file", B_FILE_NODE));
    EXPECT_FALSE(folder.Contains("file", B_DIRECTORY_NODE));
    EXPECT_TRUE(folder.Contains("sub", B_DIRECTORY_NODE));
    // The kind is tested on the link itself; following it would find a plain file and fail this
    // check.
    EXPECT_TRUE(folder.Contains("link", B_SYMLINK_NODE));
    EXPECT_FALSE(folder.Contains("nothing"));
    BEntry inside(PathOf("sub").c_str());
    BEntry outside("/tmp");
    EXPECT_TRUE(folder.Contains(&inside));
    EXPECT_FALSE(folder.Contains(&outside));
}

TEST_F(DirectoryTest, CreatesFilesAndFolders)
{
    BDirectory folder(fRoot.c_str());
    BFile file;
    ASSERT_EQ(folder.CreateFile("made", &file), B_OK);
    EXPECT_EQ(file.Write("x", 1), 1);
    // The third argument makes an existing file an error. Finding "x" afterwards shows that the
    // refused call didn't empty the file.
    EXPECT_EQ(folder.CreateFile("made", nullptr, true), B_FILE_EXISTS);
    EXPECT_EQ(ReadText("made"), "x");

    BDirectory sub;
    ASSERT_EQ(folder.CreateDirectory("sub", &sub), B_OK);
    EXPECT_EQ(sub.PathString(), PathOf("sub"));
    // Unlike CreateFile, this needs no flag to refuse an existing name.
    EXPECT_EQ(folder.CreateDirectory("sub", nullptr), B_FILE_EXISTS);
    EXPECT_EQ(sub.CreateFile("inner", nullptr), B_OK);
    EXPECT_TRUE(Exists("sub/inner"));
}

TEST_F(DirectoryTest, FolderRefInBothFormsOpensTheFolder)
{
    ASSERT_EQ(mkdir(PathOf("pics").c_str(), 0755), 0);
    WriteText("pics/one", "");
    BEntry entry(PathOf("pics").c_str());
    entry_ref canonical;
    ASSERT_EQ(entry.GetRef(&canonical), B_OK);
    EXPECT_EQ(canonical, entry_ref(fRoot, "pics"));

    // A folder can be named by its parent plus its own name, or by its full path plus ".". Both
    // must open the same folder and report the same path, without a trailing "/.".
    for (const entry_ref& ref : { canonical, entry_ref(PathOf("pics"), ".") }) {
        BDirectory folder(&ref);
        ASSERT_EQ(folder.InitCheck(), B_OK);
        EXPECT_EQ(folder.PathString(), PathOf("pics"));
        EXPECT_TRUE(folder.Contains("one"));
    }
    // The root has no parent to name it from, so its reference takes the "." form.
    entry_ref root;
    ASSERT_EQ(BEntry("/").GetRef(&root), B_OK);
    EXPECT_EQ(root, entry_ref("/", "."));
    EXPECT_TRUE(BDirectory(&root).IsRootDirectory());
}

TEST_F(DirectoryTest, DirectoryFromRefToAFileOrNothingFails)
{
    WriteText("plain", "");
    entry_ref file(fRoot, "plain");
    entry_ref missing(fRoot, "missing");
    EXPECT_EQ(BDirectory(&file).InitCheck(), B_NOT_A_DIRECTORY);
    EXPECT_EQ(BDirectory(&missing).InitCheck(), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(BDirectory().InitCheck(), B_NO_INIT);
}

TEST_F(DirectoryTest, EntryKnowsWhatIsThereAndWhere)
{
    WriteText("file", "x");
    BEntry file(PathOf("file").c_str());
    BEntry absent(PathOf("absent").c_str());
    // Here the containing folder "no" is lacking too, which is an error. A path that lacks just
    // its last part, like the one above, is a valid entry that doesn't exist yet.
    BEntry orphan(PathOf("no/such").c_str());
    EXPECT_EQ(file.InitCheck(), B_OK);
    EXPECT_TRUE(file.Exists());
    EXPECT_TRUE(file.IsFile());
    EXPECT_FALSE(file.IsDirectory());
    EXPECT_EQ(absent.InitCheck(), B_OK);
    EXPECT_FALSE(absent.Exists());
    EXPECT_EQ(orphan.InitCheck(), B_ENTRY_NOT_FOUND);

    char name[B_FILE_NAME_LENGTH];
    ASSERT_EQ(file.GetName(name), B_OK);
    EXPECT_STREQ(name, "file");
    BEntry parent;
    ASSERT_EQ(file.GetParent(&parent), B_OK);
    EXPECT_TRUE(parent.IsDirectory());
    EXPECT_EQ(parent.PathString(), fRoot);
    BPath path;
    ASSERT_EQ(file.GetPath(&path), B_OK);
    EXPECT_STREQ(path.Path(), PathOf("file").c_str());
}

TEST_F(DirectoryTest, EntryFollowsLinksOnlyWhenAskedTo)
{
    ASSERT_EQ(mkdir(PathOf("target").c_str(), 0755), 0);
    ASSERT_EQ(symlink("target", PathOf("link").c_str()), 0);
    BEntry asIs(PathOf("link").c_str());
    // The link stores the bare word "target", so the followed entry must join it to the link's own
    // folder to reach the full path expected below.
    BEntry followed(PathOf("link").c_str(), true);
    EXPECT_TRUE(asIs.IsSymLink());
    EXPECT_EQ(asIs.PathString(), PathOf("link"));
    EXPECT_FALSE(followed.IsSymLink());
    EXPECT_TRUE(followed.IsDirectory());
    EXPECT_EQ(followed.PathString(), PathOf("target"));
}

TEST_F(DirectoryTest, EntryRenamesWithoutClobberingAndRemoves)
{
    WriteText("a", "A");
    WriteText("b", "B");
    BEntry entry(PathOf("a").c_str());
    // The refused rename must leave the entry pointing at "a", because the next rename starts from
    // there and has to carry "A" along to "c".
    EXPECT_EQ(entry.Rename("b"), B_FILE_EXISTS);
    EXPECT_EQ(ReadText("b"), "B");
    ASSERT_EQ(entry.Rename("c"), B_OK);
    EXPECT_EQ(entry.PathString(), PathOf("c"));
    EXPECT_EQ(ReadText("c"), "A");
    // With true the existing "b" is replaced. The entry now stands for "b", so the Remove below
    // deletes that file.
    ASSERT_EQ(entry.Rename("b", true), B_OK);
    EXPECT_EQ(ReadText("b"), "A");
    ASSERT_EQ(entry.Remove(), B_OK);
    EXPECT_FALSE(Exists("b"));
    EXPECT_FALSE(entry.Exists());
}

TEST(PathTest, NormalisesAndSplits)
{
    // A null leaf means that dir is the whole path. In "/a/./b/../c" the "." is dropped and ".."
    // cancels "b", which leaves "/a/c"; ".." at the root stays at the root, whose leaf is empty.
    struct Case {
        const char* dir;
        const char* leaf;
        const char* path;
        const char* leafPart;
    } cases[] = {
        { "/a/b", nullptr, "/a/b", "b" },
        { "/a//b/", nullptr, "/a/b", "b" },
        { "/a/./b/../c", nullptr, "/a/c", "c" },
        { "/a", "b/c", "/a/b/c", "c" },
        { "/..", nullptr, "/", "" },
        { "/", nullptr, "/", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        BPath path(c.dir, c.leaf);
        ASSERT_EQ(path.InitCheck(), B_OK);
        EXPECT_STREQ(path.Path(), c.path);
        EXPECT_STREQ(path.Leaf(), c.leafPart);
    }
    // An absolute leaf is an error; it doesn't replace the directory part.
    EXPECT_EQ(BPath("/a", "/b").InitCheck(), B_BAD_VALUE);
    EXPECT_EQ(BPath().Path(), nullptr);
}

TEST(PathTest, ParentAndAppend)
{
    BPath path("/a/b");
    BPath parent;
    ASSERT_EQ(path.GetParent(&parent), B_OK);
    EXPECT_STREQ(parent.Path(), "/a");
    // The object is its own output here, so GetParent must finish reading the old path before
    // storing the new one.
    ASSERT_EQ(parent.GetParent(&parent), B_OK);
    EXPECT_STREQ(parent.Path(), "/");
    EXPECT_EQ(parent.GetParent(&parent), B_ENTRY_NOT_FOUND);
    ASSERT_EQ(path.Append("c/d"), B_OK);
    EXPECT_STREQ(path.Path(), "/a/b/c/d");
    EXPECT_EQ(path.Append("/e"), B_BAD_VALUE);
    entry_ref ref("/x", "y");
    EXPECT_STREQ(BPath(&ref).Path(), "/x/y");
}
