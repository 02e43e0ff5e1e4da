// The program's command line, through the built executable with no display
// at all: --help and --version answer and end, anything else is refused.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace {

const std::string kProgram = WHIRLIGRAM_BINARY_DIR "/whirligram";

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the program with `arguments` (already quoted for the shell) where no
// display can be reached.
Outcome RunWithoutDisplay(const std::string& arguments)
{
    const std::string errPath
        = testing::TempDir() + "/whirligram-cli-" + std::to_string(getpid()) + ".err";
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u WHIRLIGRAM_DISPLAY "
        + kProgram + " " + arguments + " 2>" + errPath;
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return outcome;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        outcome.out += buffer;
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.err = ReadFile(errPath);
    std::remove(errPath.c_str());
    return outcome;
}

const char kUsageLine[] = "Usage: whirligram [--help] [--version]\n";

} // namespace

TEST(CommandLine, HelpAndVersionAnswerWithoutADisplay)
{
    const Outcome help = RunWithoutDisplay("--help");
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind(kUsageLine, 0), 0u) << help.out;
    for (const char* mentioned : { "--version", "WHIRLIGRAM_SCALE", "whirligram(1)" })
        EXPECT_NE(help.out.find(mentioned), std::string::npos) << mentioned;

    // The first line is the name and the release, as GNU programs print it;
    // the first option given counts.
    for (const char* arguments : { "--version", "--version --help" }) {
        SCOPED_TRACE(arguments);
        const Outcome version = RunWithoutDisplay(arguments);
        EXPECT_EQ(version.status, 0) << version.err;
        EXPECT_EQ(version.err, "");
        EXPECT_EQ(version.out.substr(0, version.out.find('\n')), "whirligram 1.2");
        EXPECT_NE(version.out.find("License MIT"), std::string::npos);
    }
}

// The release that software centres show is the one --version prints.
TEST(CommandLine, TheMetainfoShowsTheReleaseTheProgramPrints)
{
    const std::string metainfo
        = ReadFile(WHIRLIGRAM_BINARY_DIR "/resources/org.morvik.whirligram.metainfo.xml");
    std::smatch release;
    ASSERT_TRUE(std::regex_search(metainfo, release, std::regex("<release version=\"([^\"]+)\"")));
    const Outcome version = RunWithoutDisplay("--version");
    EXPECT_EQ("whirligram " + release[1].str(), version.out.substr(0, version.out.find('\n')));
}

TEST(CommandLine, AnythingElseGivesTheUsageOnStandardErrorAndStatusTwo)
{
    struct Case {
        const char* arguments;
        const char* says;
    } cases[] = {
        { "--frobnicate", "unknown option '--frobnicate'" },
        { "-h", "unknown option '-h'" },
        { "--help=yes", "unknown option '--help=yes'" },
        { "picture.png", "takes no file or other argument ('picture.png')" },
        { "''", "takes no file or other argument ('')" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome outcome = RunWithoutDisplay(c.arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "whirligram: " + std::string(c.says) + "\n" + kUsageLine);
    }
}

// Without arguments the program starts as ever, and so, here, looks for a
// display and says it found none.
TEST(CommandLine, WithoutArgumentsTheProgramStarts)
{
    const Outcome outcome = RunWithoutDisplay("");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("cannot open the X display"), std::string::npos) << outcome.err;
}
