// The handler's small whole writes (its pid file, the renewal lines, the gadget's UDC
// attribute): made anew or appended to, and every failure reported with the file's name.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "emu/file.h"
#include "emu/trace_log.h"

namespace vrx::emu {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(WriteFile, MadeAnewOrAppended) {
    std::string folder = (fs::temp_directory_path() / "vrx-emu-file-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const fs::path pid = fs::path(folder) / "emu.pid";
    WriteFile(pid, "123\n");
    WriteFile(pid, "45\n");
    EXPECT_EQ(Contents(pid), "45\n") << "a pid file written again holds the new process id alone";
    WriteFile(pid.string() + ".renewed", "renewed\n", true);
    WriteFile(pid.string() + ".renewed", "no new drive: no scenario \"x\"\n", true);
    EXPECT_EQ(Contents(pid.string() + ".renewed"), "renewed\nno new drive: no scenario \"x\"\n");
    fs::remove_all(folder);
}

// A failure to open, and a failure to write (the null device that is always full), are
// reported, never taken for a written file.
TEST(WriteFile, FailuresAreReported) {
    const struct {
        std::string path;
        int error;
    } cases[] = {{"/nonexistent-vrx-folder/emu.pid", ENOENT}, {"/dev/full", ENOSPC}};
    for (const auto& c : cases) {
        if (c.path == "/dev/full" && !fs::exists(c.path)) continue;
        try {
            WriteFile(c.path, "1\n");
            ADD_FAILURE() << c.path << ": no failure reported";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), c.error) << c.path << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
        }
    }
}

// The drive's log on a full disk: the drive goes on, and the first lost entry is said once.
TEST(TraceLog, LostEntriesAreSaidOnce) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::stringstream said;
    std::streambuf* const previous = std::cerr.rdbuf(said.rdbuf());
    {
        TraceLog log("/dev/full");
        TraceEntry entry;
        log.Write(entry);
        log.Write(entry);
    }
    std::cerr.rdbuf(previous);
    const std::string text = said.str();
    EXPECT_NE(text.find("the drive's log lost an entry"), std::string::npos) << text;
    EXPECT_EQ(text.find("lost", text.find("lost") + 1), std::string::npos) << "said more than once: " << text;
}

}  // namespace
}  // namespace vrx::emu
