/*
 * Checks a writer that keeps new contents apart from the target until Commit puts them there. A
 * test makes a writer from a path or from a folder and a name, asks InitCheck, writes through
 * File(), then commits or gives up, and afterwards looks at the disk itself: contents, mode, kind
 * of entry and number of entries. The count shows up a forgotten temporary file. Some tests change
 * the state of the process or the disk first, by a umask, lowered rights, a forked child or a
 * small mounted file system, so the order of their steps matters.
 */
#include "StorageFixture.h"

#include <AtomicFileWriter.h>
#include <Directory.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <vector>

class AtomicFileWriterTest : public ScratchFolder {
protected:
    // Counts what lies directly in the scratch folder, not in its subfolders. A test that replaces
    // its single file expects 1; a temporary left beside it would make 2.
    int CountEntries() const
    {
        BDirectory folder(fRoot.c_str());
        return folder.CountEntries();
    }
};

TEST_F(AtomicFileWriterTest, CommitReplacesTheFileAndKeepsItsPermissions)
{
    // The old text is longer than "new", so writing over it without cutting the file would leave a
    // tail that the comparison below catches.
    WriteText("image.png", "a long old image that is longer than the new one");
    ASSERT_EQ(chmod(PathOf("image.png").c_str(), 0640), 0);
    // Splits the root at its last slash into parent and name: "/tmp/x" becomes "/tmp" and "x".
    entry_ref folder(fRoot.substr(0, fRoot.rfind('/')), fRoot.substr(fRoot.rfind('/') + 1));

    platform::AtomicFileWriter writer(&folder, "image.png");
    ASSERT_EQ(writer.InitCheck(), B_OK);
    ASSERT_EQ(writer.File()->Write("new", 3), 3);
    // Three bytes are already written, yet readers of the name must still get the old contents
    // before Commit.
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
    // The link's target is relative, so it is resolved from the folder that holds the link.
    ASSERT_EQ(symlink("real/picture", PathOf("link").c_str()), 0);
    platform::AtomicFileWriter writer(PathOf("link").c_str());
    ASSERT_EQ(writer.InitCheck(), B_OK);
    writer.File()->Write("new", 3);
    ASSERT_EQ(writer.Commit(), B_OK);
    struct stat info;
    // lstat() describes the link itself; stat() would follow it and could not tell whether the
    // link had been replaced by a file.
    ASSERT_EQ(lstat(PathOf("link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadText("real/picture"), "new");
    // Counted in "real", since a temporary left beside the link's target would not show in a count
    // of the scratch folder.
    EXPECT_EQ(BDirectory(PathOf("real").c_str()).CountEntries(), 1);
}

TEST_F(AtomicFileWriterTest, NewFileGetsTheUsualPermissions)
{
    // The expected mode depends on the mask: 0666 without the bits of 022 is 0644. The mask
    // belongs to the whole process, so it is put back after the save.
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
        // The explicit way of giving up: File() is null from here on, and the destructor that
        // follows must not create the target either.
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

    // Root is not held back by permission bits, so the refusals below need a process without its
    // rights. The entries and their modes are prepared before that.
    Unprivileged nobody;
    // The read-only file is refused by the writer's own rule: rename() needs write access to the
    // folder, not to the file it replaces, and so would not stop at mode 0444.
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
        // Commit after a failed InitCheck must fail as well, so a caller who skipped the check is
        // not told that the file was saved.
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
    // Closed only after the picture is in it. With mode 0555 no temporary can be made here or
    // renamed over the picture, while its own mode 0666 still lets it be written in place.
    ASSERT_EQ(chmod(PathOf("shared").c_str(), 0555), 0);
    Unprivileged nobody;
    {
        platform::AtomicFileWriter failing(PathOf("shared/picture").c_str());
        ASSERT_EQ(failing.InitCheck(), B_OK);
        // Dropped without Commit. The old picture must survive, so these bytes may not go into the
        // existing file as they are written.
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
    // An empty name names no file, a slash would lead into another folder, and the dots stand for
    // folders.
    for (const char* name : { "", "a/b", ".", ".." }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::AtomicFileWriter(&folder, name).InitCheck(), B_BAD_VALUE);
    }
    EXPECT_EQ(platform::AtomicFileWriter(&folder, nullptr).InitCheck(), B_BAD_VALUE);

    // One byte longer than a file name may be: refused before anything is
    // made, where a temporary with a cut name would have been made fine.
    EXPECT_EQ(platform::AtomicFileWriter(&folder, std::string(256, 'n').c_str()).InitCheck(),
        B_NAME_TOO_LONG);
    EXPECT_EQ(CountEntries(), 0);
    // 255 bytes is the longest name Linux file systems commonly take, so 256 and 255 test both
    // sides of the limit. Nothing is written to this one, and Commit still creates the file.
    platform::AtomicFileWriter longest(&folder, std::string(255, 'n').c_str());
    ASSERT_EQ(longest.InitCheck(), B_OK);
    ASSERT_EQ(longest.Commit(), B_OK);
    EXPECT_TRUE(Exists(std::string(255, 'n')));
}

namespace {

// Uses lstat(), so a link is described and not what it points to. A failure is recorded with
// EXPECT, as ASSERT cannot be used in a function that returns a value, and the caller then gets a
// zeroed struct.
struct stat KindOf(const std::string& path)
{
    struct stat info { };
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

} // namespace

// Renaming over anything but a regular file would turn it into one: a link
// to a device, say, would have the device replaced by a plain file.
TEST_F(AtomicFileWriterTest, OnlyRegularFilesAreReplaced)
{
    ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0600), 0);
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Strictly less, because strcpy() also copies the closing zero byte into sun_path.
    ASSERT_LT(PathOf("socket").size(), sizeof address.sun_path);
    strcpy(address.sun_path, PathOf("socket").c_str());
    // Binding is enough to create the socket's entry in the folder; nothing has to listen on it.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A device node of our own (the null device's numbers), where allowed:
    // never a real one, which the writer might destroy if it had this fault.
    const bool haveDevice = mknod(PathOf("device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    ASSERT_EQ(mkdir(PathOf("folder").c_str(), 0755), 0);
    // The links are relative and are made whether or not their target exists. "nowhere" is never
    // made, so its link dangles.
    for (const char* to : { "fifo", "socket", "device", "folder", "nowhere" }) {
        ASSERT_EQ(symlink(to, PathOf(std::string("link-to-") + to).c_str()), 0);
    }

    const struct {
        const char* name;
        status_t expected;
    } cases[] = {
        { "fifo", B_NOT_ALLOWED },
        { "socket", B_NOT_ALLOWED },
        { "device", B_NOT_ALLOWED },
        { "link-to-fifo", B_NOT_ALLOWED },
        { "link-to-socket", B_NOT_ALLOWED },
        { "link-to-device", B_NOT_ALLOWED },
        { "link-to-folder", B_IS_A_DIRECTORY },
        { "link-to-nowhere", B_ENTRY_NOT_FOUND },
    };
    for (const auto& c : cases) {
        // Without the node, "device" has nothing to examine, and its link would dangle and give
        // B_ENTRY_NOT_FOUND instead of the expected status.
        if (!haveDevice && strstr(c.name, "device") != nullptr)
            continue; // no device node can be made here
        SCOPED_TRACE(c.name);
        // Taken before and after the attempt: a rename over the name would leave another inode
        // there, even if the mode happened to match.
        const struct stat before = KindOf(PathOf(c.name));
        platform::AtomicFileWriter writer(PathOf(c.name).c_str());
        EXPECT_EQ(writer.InitCheck(), c.expected);
        EXPECT_EQ(writer.File(), nullptr);
        EXPECT_NE(writer.Commit(), B_OK);
        const struct stat after = KindOf(PathOf(c.name));
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    EXPECT_TRUE(S_ISFIFO(KindOf(PathOf("fifo")).st_mode));
    if (haveDevice) {
        EXPECT_TRUE(S_ISCHR(KindOf(PathOf("device")).st_mode));
    }
    EXPECT_FALSE(Exists("nowhere"));
    // The fifo, the socket, the folder and five links make 8, and the device makes 9. Anything
    // more is a leftover.
    EXPECT_EQ(CountEntries(), haveDevice ? 9 : 8);
    close(listener);
}

// A save killed at any moment leaves the old file and nothing else: the new
// file has no name until it replaces the old one.
TEST_F(AtomicFileWriterTest, KilledSaveLeavesNothingBehind)
{
    // Asks the file system for an unnamed file, which vanishes when its last descriptor closes.
    // The promise tested here rests on that support.
    int probe = open(fRoot.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0)
        GTEST_SKIP() << "this file system makes no unnamed files (" << strerror(errno)
                     << "), so a killed save leaves its named temporary";
    close(probe);
    WriteText("picture", "old picture");
    // The child sends one byte once its data is written, so the kill comes after the first write
    // and, as the child never calls Commit, before any replacement.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        platform::AtomicFileWriter writer(PathOf("picture").c_str());
        std::vector<char> half(100000, 'x');
        if (writer.InitCheck() == B_OK && writer.File()->Write(half.data(), half.size()) > 0)
            (void)!write(ready[1], "w", 1);
        pause(); // killed here, half-way through the save
        _exit(0);
    }
    close(ready[1]);
    char written = 0;
    EXPECT_EQ(read(ready[0], &written, 1), 1) << "the child could not start writing";
    close(ready[0]);
    // SIGKILL cannot be caught, so the writer's destructor does not run in the child and cannot
    // tidy up. What remains is what the kernel leaves.
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is gone and its descriptors are closed, so an unnamed file has been
    // released before the entries are counted.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadText("picture"), "old picture");
    EXPECT_EQ(CountEntries(), 1);
}

// A small file system of its own, for filling up. Mounting needs root; the
// test is skipped with the reason where it is not allowed.
class FullDiskTest : public AtomicFileWriterTest {
protected:
    void SetUp() override
    {
        AtomicFileWriterTest::SetUp();
        // Needs the base SetUp first, since the mount point lies inside the scratch folder.
        fMount = PathOf("small");
        ASSERT_EQ(mkdir(fMount.c_str(), 0755), 0);
        if (mount("whirligram-test", fMount.c_str(), "tmpfs", 0, "size=256k,mode=0777") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here: " << strerror(errno);
        fMounted = true;
    }
    void TearDown() override
    {
        if (fMounted) {
            // The result is ignored: where a test stopped before making this folder, the call
            // merely returns false.
            SetImmutable(fMount + "/locked", false);
            // Unmounted before the base class has its turn, because a folder cannot be removed
            // while something is mounted on it.
            EXPECT_EQ(umount(fMount.c_str()), 0) << strerror(errno);
        }
        AtomicFileWriterTest::TearDown();
    }

    // Fills the file system up to its last block.
    void Fill()
    {
        // Each block is flushed at once, so a full disk shows as a stream error instead of data
        // waiting in the buffer. The failed flush makes the next write fail, which ends the loop.
        std::ofstream filler(fMount + "/filler", std::ios::binary);
        std::vector<char> block(4096, 'f');
        while (filler.write(block.data(), block.size()))
            filler.flush();
    }

    // A folder that lets no file be made, even by root: the immutable flag.
    static bool SetImmutable(const std::string& path, bool on)
    {
        int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        // The present flags are read first so that only the immutable bit changes. If reading
        // fails, done stays false and nothing is set.
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return done;
    }

    std::string fMount;
    // Set only after mount() succeeds. TearDown also runs when SetUp skips the test, and must not
    // unmount then.
    bool fMounted = false;
};

TEST_F(FullDiskTest, SaveOnAFullDiskFailsAndKeepsTheOldFile)
{
    // Two old files use 240000 of the 262144 bytes, and Fill() takes what is left. The new image
    // needs 204800 bytes as a separate file, or 84800 more than the old one in place, so neither
    // way has room.
    const std::string old(120000, 'o');
    const std::vector<char> bigger(204800, 'n');
    ASSERT_EQ(mkdir((fMount + "/open").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((fMount + "/locked").c_str(), 0755), 0);
    for (const char* folder : { "open", "locked" })
        std::ofstream(fMount + "/" + folder + "/picture.bmp", std::ios::binary) << old;
    // The disk is filled after both pictures exist, and the folder is locked last, since no file
    // could be created in it afterwards.
    Fill();
    if (!SetImmutable(fMount + "/locked", true))
        GTEST_SKIP() << "cannot mark a folder immutable here: " << strerror(errno);

    // "open" allows a new file beside the old one; "locked" does not, which leaves writing in
    // place.
    for (const char* folder : { "open", "locked" }) {
        SCOPED_TRACE(folder);
        const std::string target = fMount + "/" + folder + "/picture.bmp";
        platform::AtomicFileWriter writer(target.c_str());
        ASSERT_EQ(writer.InitCheck(), B_OK);
        // As a translator does: commit only when all was written. (It all
        // goes to memory in the in-place case, and fails to fit in a new
        // file in the other.)
        status_t status = writer.File()->WriteExactly(bigger.data(), bigger.size());
        if (status == B_OK)
            status = writer.Commit();
        EXPECT_NE(status, B_OK);
        std::ifstream in(target, std::ios::binary);
        std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(now.size(), old.size());
        // Compared inside EXPECT_TRUE, so a mismatch does not print two strings of 120000
        // characters.
        EXPECT_TRUE(now == old);
        EXPECT_EQ(BDirectory((fMount + "/" + folder).c_str()).CountEntries(), 1);
    }

    // With room again, the in-place save goes through, and a shorter image
    // leaves no tail of the old one.
    ASSERT_EQ(unlink((fMount + "/filler").c_str()), 0);
    // The folder is still immutable, so this save goes in place again: 5 bytes over a file of
    // 120000.
    platform::AtomicFileWriter writer((fMount + "/locked/picture.bmp").c_str());
    ASSERT_EQ(writer.InitCheck(), B_OK);
    writer.File()->Write("short", 5);
    ASSERT_EQ(writer.Commit(), B_OK);
    std::ifstream in(fMount + "/locked/picture.bmp", std::ios::binary);
    EXPECT_EQ(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "short");
}

TEST_F(AtomicFileWriterTest, KeepingWhatIsThereNeverReplacesAnyEntry)
{
    using Existing = platform::AtomicFileWriter::Existing;
    WriteText("file", "old");
    ASSERT_EQ(mkdir(PathOf("folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink("file", PathOf("link").c_str()), 0);
    ASSERT_EQ(symlink("gone", PathOf("dangling").c_str()), 0);
    entry_ref root(fRoot, ".");
    // The name itself counts, not what it leads to: "dangling" points to nothing and is refused
    // all the same.
    for (const char* name : { "file", "folder", "link", "dangling" }) {
        platform::AtomicFileWriter writer(&root, name, Existing::kKeep);
        EXPECT_EQ(writer.InitCheck(), B_FILE_EXISTS) << name;
    }

    // A name taken while the new file is written stays taken.
    platform::AtomicFileWriter late(&root, "late", Existing::kKeep);
    // The name is free at this point. The other file appears after the check, so Commit has to
    // notice it in its last step; a plain rename() would replace it.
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
    // Shortening this path as text would give the scratch folder. Followed through the link it
    // gives "a", where the new file must appear.
    entry_ref parent(fRoot + "/to-sub/..", ".");
    platform::AtomicFileWriter fresh(&parent, "new", Existing::kKeep);
    ASSERT_EQ(fresh.InitCheck(), B_OK);
    fresh.File()->Write("new", 3);
    ASSERT_EQ(fresh.Commit(), B_OK);
    EXPECT_EQ(ReadText("a/new"), "new");
    EXPECT_EQ(CountEntries(), 7); // file folder link dangling late a to-sub
}
