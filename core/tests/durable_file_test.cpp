#include "core/durable_file.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/fault_points.hpp"

namespace vostrel::file {
namespace {

namespace fs = std::filesystem;

class DurableFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vostrel-durable-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        target_ = folder_ / "settings.json";
    }
    void TearDown() override { fs::remove_all(folder_); }

    void put(const std::string& content, mode_t mode) {
        std::ofstream(target_) << content;
        fs::permissions(target_, static_cast<fs::perms>(mode));
    }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            found.push_back(entry.path().filename().string());
        }
        return found;
    }
    static mode_t mode_of(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        return info.st_mode & 07777;
    }

    fs::path folder_;
    fs::path target_;
};

TEST_F(DurableFile, CreatesAndReplacesWithTheGivenMode) {
    ASSERT_TRUE(write_durably(target_, "first"));
    EXPECT_EQ(read_file(target_).value(), "first");
    EXPECT_EQ(mode_of(target_), 0600u);

    // An existing readable-by-all file does not pass its mode on.
    put("old", 0644);
    ASSERT_TRUE(write_durably(target_, "second"));
    EXPECT_EQ(read_file(target_).value(), "second");
    EXPECT_EQ(mode_of(target_), 0600u);

    // The requested mode holds even where the umask would take bits away.
    const mode_t previous = ::umask(077);
    const auto written = write_durably(target_, std::string_view(""), 0640);
    ::umask(previous);
    ASSERT_TRUE(written);
    EXPECT_EQ(read_file(target_).value(), "");
    EXPECT_EQ(mode_of(target_), 0640u);
    EXPECT_EQ(names(), std::vector<std::string>{"settings.json"});
}

TEST_F(DurableFile, ArmedFaultPointsLeaveAWholeFileAndNoTemporary) {
    struct Case {
        std::string_view point;
        std::string expected;  // what the target holds after the failed write
    };
    const std::vector<Case> cases = {
        {fault_before_temp_write, "old content"},
        {fault_after_temp_write, "old content"},
        {fault_after_fsync, "old content"},
        // Past the rename the new file is in place; only its folder entry is not yet synced.
        {fault_after_rename, "new content"},
    };
    for (const auto& c : cases) {
        put("old content", 0600);
        const faults::ScopedArm armed(c.point);
        const auto written = write_durably(target_, "new content");
        ASSERT_FALSE(written) << c.point;
        EXPECT_EQ(written.error().code, faults::injected_code) << c.point;
        EXPECT_EQ(read_file(target_).value(), c.expected) << c.point;
        EXPECT_EQ(names(), std::vector<std::string>{"settings.json"}) << c.point;
    }
    // Disarmed again, the write goes through.
    ASSERT_TRUE(write_durably(target_, "new content"));
}

TEST(DurableFileCrash, KillPointFromEnvironmentKillsTheProcessBeforeTheRename) {
    // The threadsafe style runs the child as a fresh process, so it reads the
    // fault points from the environment anew. Parent and child share the folder
    // through the environment too, since the child runs this body again.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr const char* folder_var = "VOSTREL_TEST_KILL_FOLDER";
    fs::path folder;
    if (const char* given = std::getenv(folder_var)) {
        folder = given;
    } else {
        std::string pattern = (fs::temp_directory_path() / "vostrel-kill-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        ASSERT_TRUE(write_durably(folder / "state.json", "old content"));
        ::setenv(folder_var, folder.c_str(), 1);
    }
    const auto target = folder / "state.json";

    EXPECT_EXIT(
        {
            ::setenv("VOSTREL_FAULT_POINTS", "durable.after_temp_write:kill", 1);
            (void)write_durably(target, "new content");
        },
        ::testing::KilledBySignal(SIGKILL), "");
    ::unsetenv(folder_var);

    EXPECT_EQ(read_file(target).value(), "old content");
    // The crash leaves its temporary file behind; the target is untouched.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
    fs::remove_all(folder);
}

TEST_F(DurableFile, ReportsOperatingSystemErrors) {
    const auto missing_folder = write_durably(folder_ / "absent" / "file.json", "x");
    ASSERT_FALSE(missing_folder);
    EXPECT_EQ(missing_folder.error().message, "No such file or directory (os error 2)");

    // A folder in the target's place: the rename fails and the temporary file goes.
    fs::create_directory(target_);
    const auto onto_folder = write_durably(target_, "x");
    ASSERT_FALSE(onto_folder);
    EXPECT_NE(onto_folder.error().message.find("(os error 21)"), std::string::npos);
    EXPECT_EQ(names(), std::vector<std::string>{"settings.json"});
}

TEST_F(DurableFile, ReadAndRemove) {
    const auto missing = read_file(target_);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, not_found_code);

    const std::string binary("a\0b\xff", 4);
    ASSERT_TRUE(write_durably(target_, binary));
    EXPECT_EQ(read_file(target_).value(), binary);

    EXPECT_TRUE(remove_if_exists(target_));
    EXPECT_FALSE(fs::exists(target_));
    EXPECT_TRUE(remove_if_exists(target_));
}

TEST(FaultPoints, ParsesTheEnvironmentList) {
    using faults::Action;
    EXPECT_EQ(faults::parse_armed_list(" a, b:kill ,, c:bogus, :kill ,d : kill"),
              (std::vector<faults::ArmedPoint>{
                  {"a", Action::fail}, {"b", Action::kill}, {"d", Action::kill}}));
    EXPECT_TRUE(faults::parse_armed_list("").empty());
}

TEST(FaultPoints, NestedArmsOfOneNameCount) {
    EXPECT_TRUE(faults::fault_point("test.point"));
    {
        const faults::ScopedArm outer("test.point");
        { const faults::ScopedArm inner("test.point"); }
        EXPECT_FALSE(faults::fault_point("test.point"));
        EXPECT_TRUE(faults::fault_point("test.other"));
    }
    EXPECT_TRUE(faults::fault_point("test.point"));
}

}  // namespace
}  // namespace vostrel::file
