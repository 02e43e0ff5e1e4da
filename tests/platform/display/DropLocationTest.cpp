// Reading a drop target's file: URI, choosing a free name and keeping the
// drag's own files: all without an X server.
#include "display/DropLocation.h"
#include "display/DragFileStore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using platform::DragFileStore;
using platform::DropLocation;
using platform::FileUriFromPath;
using platform::FreeFileName;
using platform::ParseDropUri;

namespace {

namespace fs = std::filesystem;

// The machine's name is an argument, so the rows do not depend on where the test runs. A URI's
// host may be empty, localhost in any letter case, or the machine's name in full or up to its
// first dot: "vm" fits vm.example.org, but "vm.example" does not. An escaped slash is refused
// because decoding it would add a folder level. NUL bytes and line ends are dropped at the end,
// while a NUL inside is refused.
TEST(DropLocationTest, OnlyAFileInALocalFolderIsAPlace)
{
    using namespace std::string_literals;
    struct Case {
        // The rows with NUL bytes use the s suffix, which keeps the literal's full length; a plain
        // literal would end at its first NUL and give another URI.
        std::string uri;
        std::string host; // this machine's name
        bool ok;
        std::string folder, name;
    } cases[] = {
        { "file:///home/u/pics/a.tga", "vm", true, "/home/u/pics", "a.tga" },
        { "file://localhost/tmp/b.tga", "vm", true, "/tmp", "b.tga" },
        { "file://LocalHost/tmp/b.tga", "vm", true, "/tmp", "b.tga" },
        { "file://vm/tmp/c.tga", "vm", true, "/tmp", "c.tga" },
        { "file://vm.example.org/tmp/c.tga", "vm.example.org", true, "/tmp", "c.tga" },
        { "file://vm/tmp/c.tga", "vm.example.org", true, "/tmp", "c.tga" },
        { "file:/tmp/d.tga", "vm", true, "/tmp", "d.tga" },
        { "file:///e.tga", "vm", true, "/", "e.tga" },
        { "file:///tmp//x/f.tga", "vm", true, "/tmp/x", "f.tga" },
        { "file:///tmp/with%20space%25%41.tga", "vm", true, "/tmp", "with space%A.tga" },
        { "file:///tmp/Whirligram Bitmap", "vm", true, "/tmp", "Whirligram Bitmap" },
        { "file:///tmp/nul.tga\0\0"s, "vm", true, "/tmp", "nul.tga" },
        { "file:///tmp/line.tga\r\n", "vm", true, "/tmp", "line.tga" },
        // Another machine, however close its name.
        { "file://vm.elsewhere.example/tmp/g.tga", "vm", false, "", "" },
        { "file://elsewhere.example/tmp/g.tga", "vm.example.org", false, "", "" },
        { "file://vm.example/tmp/g.tga", "vm.example.org", false, "", "" },
        { "file://v/tmp/g.tga", "vm", false, "", "" },
        { "file://vm/tmp/g.tga", "", false, "", "" },
        { "file://localhost:80/tmp/g.tga", "vm", false, "", "" },
        { "file://localhost", "vm", false, "", "" },
        // Bytes that would change which file is meant.
        { "file:///tmp/a%00.tga", "vm", false, "", "" },
        { "file:///tmp/a\0b/c.tga"s, "vm", false, "", "" },
        { "file:///tmp%2Fsub/a.tga", "vm", false, "", "" },
        { "file:///tmp/a%2f..%2fb", "vm", false, "", "" },
        { "file:///tmp/bad%zz.tga", "vm", false, "", "" },
        { "file:///tmp/cut%4", "vm", false, "", "" },
        { "file:///tmp/cut%", "vm", false, "", "" },
        // No plain file in a folder.
        { "file:///tmp/", "vm", false, "", "" },
        { "file:///", "vm", false, "", "" },
        { "file:///tmp/.", "vm", false, "", "" },
        { "file:///tmp/..", "vm", false, "", "" },
        { "file:///tmp/%2e%2e", "vm", false, "", "" },
        { "file:///lib/../home/u/notes.txt", "vm", false, "", "" },
        { "file:///tmp/./a.tga", "vm", false, "", "" },
        { "file:tmp/a.tga", "vm", false, "", "" },
        { "file:", "vm", false, "", "" },
        { "file://", "vm", false, "", "" },
        { "http://localhost/tmp/f.tga", "vm", false, "", "" },
        { "FILE:///tmp/f.tga", "vm", false, "", "" },
        { "Whirligram Bitmap", "vm", false, "", "" },
        { "", "vm", false, "", "" },
    };
    for (const Case& c : cases) {
        const DropLocation place = ParseDropUri(c.uri, c.host);
        EXPECT_EQ(place.ok, c.ok) << c.uri << " on " << c.host;
        if (c.ok && place.ok) {
            EXPECT_EQ(place.folder, c.folder) << c.uri;
            EXPECT_EQ(place.name, c.name) << c.uri;
        }
    }
}

TEST(DropLocationTest, TheUriWrittenBackReadsAsTheSamePath)
{
    EXPECT_EQ(FileUriFromPath("/tmp/a b.tga"), "file:///tmp/a%20b.tga");
    // The literal "%20" in this folder name is the hard part: its percent sign must be written as
    // %25, giving %2520, or it would come back as a space.
    const std::string odd = "/tmp/a b%20/Bild \xc3\xa4 #2?.tga";
    const DropLocation place = ParseDropUri(FileUriFromPath(odd), "vm");
    ASSERT_TRUE(place.ok);
    EXPECT_EQ(place.folder + "/" + place.name, odd);
}

class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/whirligram-names-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string folder;
};

using FreeNameTest = ScratchFolder;

// Numbers start at 2 and go before the last extension: "x.tar.gz" becomes "x.tar 2.gz". A leading
// dot starts no extension, so ".hidden" becomes ".hidden 2". A number already in the name is not
// counted up: "Bitmap 2" gives "Bitmap 2 2".
TEST_F(FreeNameTest, ATakenNameGetsTheFirstFreeNumberBeforeItsExtension)
{
    for (const char* name : { "Bitmap", "Bitmap 2", "a.tga", ".hidden", "x.tar.gz" })
        std::ofstream(folder + "/" + name) << "x";
    // A check that follows links would find nothing here and call the name free, though the entry
    // is taken.
    fs::create_symlink(folder + "/gone", folder + "/link"); // dangling
    fs::create_directory(folder + "/dir");
    struct Case {
        const char* name;
        const char* free;
    } cases[] = {
        { "Bitmap", "Bitmap 3" },
        { "Bitmap 2", "Bitmap 2 2" },
        { "new", "new" },
        { "a.tga", "a 2.tga" },
        { ".hidden", ".hidden 2" },
        { "x.tar.gz", "x.tar 2.gz" },
        { "link", "link 2" },
        { "dir", "dir 2" },
    };
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (const Case& c : cases) {
        std::string free;
        EXPECT_TRUE(FreeFileName(fd, c.name, &free)) << c.name;
        EXPECT_EQ(free, c.free) << c.name;
    }
    // A name the folder cannot hold is never free.
    std::string free;
    // Common Linux file systems allow 255 bytes in a name, so 300 fail for their length and not
    // because the name is taken.
    EXPECT_FALSE(FreeFileName(fd, std::string(300, 'n'), &free));
    close(fd);
}

// Points XDG_RUNTIME_DIR at the scratch folder, so the store under test works there and not in the
// user's own runtime folder.
class DragFileStoreTest : public ScratchFolder {
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        const char* old = getenv("XDG_RUNTIME_DIR");
        // Copied because setenv may invalidate the pointer from getenv; the flag tells a variable
        // that was unset from one that was empty.
        fOldRuntime = old ? old : "";
        fHadRuntime = old != nullptr;
        fs::permissions(folder, fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so later tests would otherwise inherit the
        // path of a deleted folder.
        if (fHadRuntime)
            setenv("XDG_RUNTIME_DIR", fOldRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        ScratchFolder::TearDown();
    }
    std::string fOldRuntime;
    bool fHadRuntime = false;
};

TEST_F(DragFileStoreTest, TheFolderIsPrivateAndGoesWithItsFilesAndThoseOfEndedRuns)
{
    // What an earlier run left behind: its process is gone.
    pid_t ended = fork();
    // The child leaves by _exit, which runs no exit handlers and does not flush the buffered
    // output it copied from the parent.
    if (ended == 0)
        _exit(0);
    // Until it is waited for, an ended child still holds its process number and could pass for a
    // living one.
    waitpid(ended, nullptr, 0);
    const std::string stale = folder + "/whirligram-" + std::to_string(ended);
    fs::create_directory(stale);
    std::ofstream(stale + "/Whirligram Bitmap.tga") << "old";
    // A living process's folder stays, and so does anything else.
    const std::string living = folder + "/whirligram-1";
    fs::create_directory(living);
    std::ofstream(folder + "/whirligram-notes") << "keep";

    std::string path;
    {
        // A drag that hands out no file still clears them away.
        DragFileStore store;
        store.RemoveLeftovers();
        EXPECT_FALSE(fs::exists(stale));
        EXPECT_FALSE(fs::exists(folder + "/whirligram-" + std::to_string(getpid())));
        // Put back so that Open in the next block has a leftover to clear by itself.
        fs::create_directory(stale);
    }
    {
        // The block ends the store's life, and its destructor must remove the folder together with
        // the file written last; the path is kept outside to check that.
        DragFileStore store;
        ASSERT_EQ(store.Open(), B_OK);
        path = store.Folder();
        EXPECT_EQ(path, folder + "/whirligram-" + std::to_string(getpid()));
        struct stat info;
        // lstat does not follow links, so a link to a folder would fail the check below.
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_FALSE(fs::exists(stale));
        EXPECT_TRUE(fs::exists(living));
        EXPECT_TRUE(fs::exists(folder + "/whirligram-notes"));
        std::ofstream(path + "/b.tga") << "image";
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(DragFileStoreTest, EachDragsFileHasANameOfItsOwnAndTheLastFewStay)
{
    DragFileStore store;
    ASSERT_EQ(store.Open(), B_OK);
    // Written as the program writes it: through the folder's descriptor.
    std::vector<std::string> names;
    // Three more than are kept, so the three oldest have to go while the newest kKeptFiles stay.
    for (size_t i = 0; i < DragFileStore::kKeptFiles + 3; i++) {
        const std::string name = store.NewFileName("Whirligram Bitmap");
        ASSERT_EQ(name.rfind("Whirligram Bitmap ", 0), 0u) << name;
        ASSERT_EQ(name.substr(name.size() - 4), ".tga") << name;
        for (const std::string& earlier : names)
            ASSERT_NE(name, earlier);
        std::ofstream(store.FolderForWriting() + "/" + name) << "image";
        store.Keep(name);
        names.push_back(name);
    }
    std::vector<std::string> kept;
    for (const fs::directory_entry& entry : fs::directory_iterator(store.Folder()))
        kept.push_back(entry.path().filename().string());
    // A folder is listed in no fixed order, so both lists are sorted before they are compared.
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> last(names.end() - DragFileStore::kKeptFiles, names.end());
    std::sort(last.begin(), last.end());
    EXPECT_EQ(kept, last);

    // A name that is taken in the folder is never given.
    const std::string next = store.NewFileName("Whirligram Bitmap");
    std::ofstream(store.Folder() + "/" + next) << "someone's";
    EXPECT_NE(store.NewFileName("Whirligram Bitmap"), next);
}

TEST_F(DragFileStoreTest, AFolderOfThatNameThatIsALinkIsNotUsed)
{
    const std::string elsewhere = folder + "/elsewhere";
    fs::create_directory(elsewhere);
    // The link takes the very name the store would use for this process; had it been followed, the
    // file below would turn up in the other folder.
    fs::create_directory_symlink(elsewhere, folder + "/whirligram-" + std::to_string(getpid()));
    DragFileStore store;
    ASSERT_EQ(store.Open(), B_OK);
    EXPECT_EQ(store.Folder().rfind("/tmp/whirligram-", 0), 0u) << store.Folder();
    std::ofstream(store.FolderForWriting() + "/a.tga") << "image";
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

// A base folder another user could reach into is refused: the store goes to
// the next candidate, or to a new folder of its own, and leaves it alone.
TEST_F(DragFileStoreTest, ABaseFolderThatIsNotOursAndPrivateIsNotUsed)
{
    struct Case {
        // Not just a label: the loop compares it with "another user's" and looks for "link" in it,
        // so rewording a row can change its steps.
        const char* what;
        bool runtime; // the runtime folder is the bad one, else the cache's
        std::function<void(const std::string& base)> spoil;
    } cases[] = {
        { "open to others", false, [](const std::string& base) { chmod(base.c_str(), 0777); } },
        { "a link to a private folder", false,
            [this](const std::string& base) {
                fs::create_directory(folder + "/target");
                // The target itself is private, so the link is the only ground for refusing.
                fs::permissions(folder + "/target", fs::perms::owner_all);
                fs::create_directory_symlink(folder + "/target", base);
            } },
        { "a runtime folder open to others", true,
            [](const std::string& base) { chmod(base.c_str(), 0755); } },
        { "another user's", false,
            [](const std::string& base) { ASSERT_EQ(chown(base.c_str(), 65534, 65534), 0); } },
    };
    for (const Case& c : cases) {
        if (std::string(c.what) == "another user's" && geteuid() != 0) {
            std::printf("skipped \"another user's\": only root may give a folder away\n");
            continue;
        }
        SCOPED_TRACE(c.what);
        fs::remove_all(folder + "/target");
        // c refers into the array, so the difference of addresses is the row's index, and each row
        // gets a base of its own: cache-0, cache-1 and so on.
        const std::string cache = folder + "/cache-" + std::to_string(&c - cases);
        fs::create_directory(cache);
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        std::string bad = cache + "/whirligram";
        // A bad runtime folder must send the store on to the cache, which is good in that row. In
        // the others the runtime variable is removed, so the cache is the bad candidate and the
        // store has to end up under /tmp.
        if (c.runtime) {
            bad = folder + "/runtime-" + std::to_string(&c - cases);
            setenv("XDG_RUNTIME_DIR", bad.c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        // A private folder of ours, then spoilt (a link replaces it).
        fs::create_directory(bad);
        // The mode given at creation depends on the umask; setting it makes the folder fit, so
        // that the spoiling alone can cause the refusal.
        chmod(bad.c_str(), 0700);
        if (std::string(c.what).find("link") != std::string::npos)
            fs::remove(bad);
        c.spoil(bad);
        // An ASSERT inside the lambda returns only from the lambda, so its failure has to be
        // picked up here.
        if (HasFatalFailure())
            return;
        std::string path;
        {
            DragFileStore store;
            ASSERT_EQ(store.Open(), B_OK);
            path = store.Folder();
            EXPECT_EQ(path.rfind(bad, 0), std::string::npos) << path;
            if (c.runtime)
                EXPECT_EQ(path.rfind(cache + "/whirligram/whirligram-", 0), 0u) << path;
            else
                EXPECT_EQ(path.rfind("/tmp/whirligram-", 0), 0u) << path;
            std::ofstream(store.FolderForWriting() + "/a.tga") << "image";
            EXPECT_TRUE(fs::exists(path + "/a.tga"));
        }
        EXPECT_FALSE(fs::exists(path));
        EXPECT_TRUE(fs::is_empty(bad)) << "something went into the refused folder";
        // In the link's row this removes the link itself and not its target, so the target can
        // still be checked below.
        fs::remove(bad);
        if (fs::exists(folder + "/target")) {
            EXPECT_TRUE(fs::is_empty(folder + "/target"));
        }
    }
}

} // namespace
