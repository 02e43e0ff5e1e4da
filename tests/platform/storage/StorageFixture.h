// A scratch folder per test, removed afterwards, and a way to act as an
// unprivileged user when the tests run as root (root ignores permissions).
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/whirligram-storage-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRoot = pattern;
        chmod(fRoot.c_str(), 0755);
    }
    void TearDown() override
    {
        std::string command = "chmod -R u+rwx '" + fRoot + "' && rm -rf '" + fRoot + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }

    std::string PathOf(const std::string& name) const { return fRoot + "/" + name; }

    void WriteText(const std::string& name, const std::string& text) const
    {
        std::ofstream(PathOf(name), std::ios::binary) << text;
    }
    std::string ReadText(const std::string& name) const
    {
        std::ifstream in(PathOf(name), std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    bool Exists(const std::string& name) const
    {
        struct stat info;
        return lstat(PathOf(name).c_str(), &info) == 0;
    }
    mode_t ModeOf(const std::string& name) const
    {
        struct stat info;
        stat(PathOf(name).c_str(), &info);
        return info.st_mode & 07777;
    }

    std::string fRoot;
};

// While alive, the effective user is "nobody" if the process runs as root,
// so that a folder without write permission refuses new files.
class Unprivileged {
public:
    Unprivileged()
    {
        if (geteuid() == 0) {
            fWasRoot = true;
            EXPECT_EQ(setegid(65534), 0);
            EXPECT_EQ(seteuid(65534), 0);
        }
    }
    ~Unprivileged()
    {
        if (fWasRoot) {
            EXPECT_EQ(seteuid(0), 0);
            EXPECT_EQ(setegid(0), 0);
        }
    }

private:
    bool fWasRoot = false;
};
