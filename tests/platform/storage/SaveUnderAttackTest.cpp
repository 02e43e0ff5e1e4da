// Saves while something else changes the folder between the writer's steps
// (through the save-step hook), and saves killed between two steps.
#include "StorageFixture.h"

#include <AtomicFileWriter.h>
#include <StorageTestingSeams.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// What the running test wants done at one step; the hook is a plain
// function, so it reaches the test through this.
platform::SaveStep sStep;
std::function<void()> sAction;

void RunAction(platform::SaveStep step)
{
    if (step == sStep && sAction) {
        std::function<void()> action = std::move(sAction);
        sAction = nullptr;
        action();
    }
}

class SaveUnderAttackTest : public ScratchFolder {
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        platform::SetSaveStepHook(RunAction);
    }
    void TearDown() override
    {
        platform::SetSaveStepHook(nullptr);
        sAction = nullptr;
        ScratchFolder::TearDown();
    }
    void At(platform::SaveStep step, std::function<void()> action)
    {
        sStep = step;
        sAction = std::move(action);
    }

    // Saves `text` as `name` in `folder` (under the scratch folder).
    status_t Save(const std::string& folder, const char* name, const std::string& text)
    {
        entry_ref ref(PathOf(folder), ".");
        platform::AtomicFileWriter writer(&ref, name);
        if (writer.InitCheck() != B_OK)
            return writer.InitCheck();
        status_t status = writer.File()->WriteExactly(text.data(), text.size());
        return status == B_OK ? writer.Commit() : status;
    }

    std::vector<std::string> Names(const std::string& folder) const
    {
        std::vector<std::string> names;
        DIR* entries = opendir(PathOf(folder).c_str());
        if (entries == nullptr)
            return names;
        while (const dirent* entry = readdir(entries)) {
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        }
        closedir(entries);
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace

// The folder the user chose is renamed, and a link to another folder takes
// its name, at each step of a save: the save still goes into the folder it
// opened (now under its new name), and nothing in the other folder changes.
TEST_F(SaveUnderAttackTest, FolderSwappedForALinkMidSaveChangesNothingElsewhere)
{
    for (platform::SaveStep step : { platform::SaveStep::kNewFileOpened,
             platform::SaveStep::kBeforeNaming, platform::SaveStep::kBeforeReplacing }) {
        SCOPED_TRACE(int(step));
        ASSERT_EQ(system(("rm -rf '" + fRoot + "'/*").c_str()), 0);
        ASSERT_EQ(mkdir(PathOf("chosen").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(PathOf("other").c_str(), 0755), 0);
        WriteText("chosen/old.png", "chosen's old");
        WriteText("other/old.png", "other's old");
        At(step, [this] {
            ASSERT_EQ(rename(PathOf("chosen").c_str(), PathOf("moved").c_str()), 0);
            ASSERT_EQ(symlink("other", PathOf("chosen").c_str()), 0);
        });

        EXPECT_EQ(Save("chosen", "old.png", "new picture"), B_OK);

        EXPECT_EQ(ReadText("other/old.png"), "other's old");
        EXPECT_EQ(Names("other"), std::vector<std::string> { "old.png" });
        EXPECT_EQ(ReadText("moved/old.png"), "new picture");
        EXPECT_EQ(Names("moved"), std::vector<std::string> { "old.png" });
    }
}

// A rename that fails (a folder took the target's name after the new file
// was named) removes the new file from the folder it is in, not from
// whatever now has the folder's old path.
TEST_F(SaveUnderAttackTest, FailedRenameRemovesTheNewFileFromItsOwnFolder)
{
    ASSERT_EQ(mkdir(PathOf("chosen").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(PathOf("other").c_str(), 0755), 0);
    WriteText("chosen/old.png", "chosen's old");
    At(platform::SaveStep::kBeforeReplacing, [this] {
        ASSERT_EQ(rename(PathOf("chosen").c_str(), PathOf("moved").c_str()), 0);
        ASSERT_EQ(symlink("other", PathOf("chosen").c_str()), 0);
        ASSERT_EQ(unlink(PathOf("moved/old.png").c_str()), 0);
        ASSERT_EQ(mkdir(PathOf("moved/old.png").c_str(), 0755), 0);
        // The same hidden names in the other folder, which must stay.
        for (const std::string& name : Names("moved")) {
            if (name != "old.png")
                WriteText("other/" + name, "not to be removed");
        }
    });

    EXPECT_NE(Save("chosen", "old.png", "new picture"), B_OK);

    EXPECT_EQ(Names("moved"), std::vector<std::string> { "old.png" });
    EXPECT_EQ(Names("other").size(), 1u);
}

// A save killed between naming its new file and renaming it over the target
// leaves the hidden file (no system call does both at once); the next save
// into that folder removes it, and nothing else that looks like it.
TEST_F(SaveUnderAttackTest, LeftoverOfAKilledSaveGoesAtTheNextSave)
{
    WriteText("old.png", "old picture");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        At(platform::SaveStep::kBeforeReplacing, [] { raise(SIGKILL); });
        Save(".", "old.png", std::string(100000, 'x'));
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadText("old.png"), "old picture");
    std::vector<std::string> names = Names(".");
    ASSERT_EQ(names.size(), 2u) << "the killed save left no hidden file to clean up";
    const std::string leftover = names[0];
    EXPECT_EQ(leftover.rfind(".old.png.", 0), 0u) << leftover;

    // Beside it: what is not ours, or not left over, with names of our
    // pattern. A leftover still being written (changed just now) stays too.
    const std::string gone = std::to_string(child);
    const std::string live = std::to_string(getpid() == 1 ? getppid() : 1);
    struct Bystander {
        std::string name;
        const char* kind;
    };
    const std::vector<Bystander> bystanders = {
        { ".a.png." + live + "-0badcafe.part", "file of a live process" },
        { ".b.png." + gone + "-0badcafe.part", "file changed just now" },
        { ".c.png." + gone + "-0badcafe.part", "folder" },
        { ".d.png." + gone + "-0badcafe.part", "link" },
        { ".e.png." + gone + "-0badcafe.part", "another user's file" },
        { ".f.png." + gone + "-0badcafe.partial", "file of another pattern" },
    };
    WriteText("target", "the link's target");
    for (const Bystander& bystander : bystanders) {
        const std::string path = PathOf(bystander.name);
        if (strcmp(bystander.kind, "folder") == 0) {
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        } else if (strcmp(bystander.kind, "link") == 0) {
            ASSERT_EQ(symlink("target", path.c_str()), 0);
        } else {
            WriteText(bystander.name, "theirs");
        }
    }
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(lchown(PathOf(bystanders[4].name).c_str(), 65534, 65534), 0);
    }
    // Quiet for a minute, all but the one changed just now.
    const timespec minuteAgo[2] = { { time(nullptr) - 60, 0 }, { time(nullptr) - 60, 0 } };
    for (const std::string& name : Names(".")) {
        if (name != bystanders[1].name) {
            ASSERT_EQ(utimensat(AT_FDCWD, PathOf(name).c_str(), minuteAgo, AT_SYMLINK_NOFOLLOW), 0);
        }
    }

    EXPECT_EQ(Save(".", "other.png", "another picture"), B_OK);

    std::vector<std::string> after = Names(".");
    EXPECT_EQ(std::count(after.begin(), after.end(), leftover), 0) << "the leftover stayed";
    for (const Bystander& bystander : bystanders) {
        if (!asRoot && strcmp(bystander.kind, "another user's file") == 0)
            continue; // only root can give a file away
        EXPECT_EQ(std::count(after.begin(), after.end(), bystander.name), 1)
            << bystander.kind << " was removed";
    }
    EXPECT_EQ(ReadText("old.png"), "old picture");
    EXPECT_EQ(ReadText("other.png"), "another picture");
}
