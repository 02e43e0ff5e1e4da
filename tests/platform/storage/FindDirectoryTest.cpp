/*
 * Checks that the settings folder is derived from the environment, and that missing folders are
 * made on request. Variables are changed through a scoped guard that puts the earlier state back,
 * so one test's settings don't leak into the next. Nested guards are undone in reverse order.
 */
#include <FindDirectory.h>
#include <Path.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value)
        : fName(name)
    {
        // The comma keeps both assignments under the condition. The value is copied because setenv
        // may invalidate the pointer from getenv.
        if (const char* old = getenv(name))
            fOld = old, fHadOld = true;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        // An empty old value can't stand for "was unset", hence the separate flag.
        if (fHadOld)
            setenv(fName.c_str(), fOld.c_str(), 1);
        else
            unsetenv(fName.c_str());
    }

private:
    std::string fName;
    std::string fOld;
    bool fHadOld = false;
};

} // namespace

TEST(FindDirectoryTest, SettingsFolderFollowsXdgConfigHomeOrDefaultsBelowHome)
{
    ScopedEnvironment home("HOME", "/home/someone");
    BPath path;
    {
        ScopedEnvironment xdg("XDG_CONFIG_HOME", "/elsewhere/config");
        ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path), B_OK);
        EXPECT_STREQ(path.Path(), "/elsewhere/config");
    }
    {
        // A relative value counts as unset, so the default below HOME applies.
        ScopedEnvironment xdg("XDG_CONFIG_HOME", "relative/is/ignored");
        ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path), B_OK);
        EXPECT_STREQ(path.Path(), "/home/someone/.config");
    }
    {
        ScopedEnvironment xdg("XDG_CONFIG_HOME", nullptr);
        ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path), B_OK);
        EXPECT_STREQ(path.Path(), "/home/someone/.config");
    }
    EXPECT_EQ(find_directory(directory_which(12345), &path), B_BAD_VALUE);
}

TEST(FindDirectoryTest, CreateMakesTheMissingFolders)
{
    // mkdtemp writes the final name into this array, so it can't be a string literal.
    char pattern[] = "/tmp/whirligram-find-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // Two levels are lacking, so creating just the last one would fail.
    std::string config = std::string(pattern) + "/deep/config";
    ScopedEnvironment xdg("XDG_CONFIG_HOME", config.c_str());
    BPath path;
    ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_OK);
    struct stat info;
    EXPECT_EQ(stat(config.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(system(("rm -rf " + std::string(pattern)).c_str()), 0);
}
