#include "app/command_line.hpp"
#include "app/data_folder.hpp"
#include "app/single_instance.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace vostrel::app {
namespace {
namespace fs = std::filesystem;

struct ArgsRow {
    std::vector<std::string_view> args;
    bool ok;
    std::string error_or_summary;
};

std::string summary(const CommandLine& line) {
    return std::string(line.headless ? "H" : "-") + (line.minimized ? "M" : "-") + "|" +
           line.data_dir.value_or("") + "|" + (line.page_port ? std::to_string(*line.page_port) : "");
}

TEST(CommandLine, ParsesFlagsAndRefusesBadInput) {
    const std::vector<ArgsRow> rows = {
        {{}, true, "--||"},
        {{"--headless", "--minimized"}, true, "HM||"},
        {{"--data-dir", "/tmp/x", "--page-port", "50000"}, true, "--|/tmp/x|50000"},
        {{"--page-port"}, false, "--page-port needs a value."},
        {{"--page-port", "0"}, false, "--page-port needs a port number from 1 to 65535, not \"0\"."},
        {{"--page-port", "65536"}, false, "--page-port needs a port number from 1 to 65535, not \"65536\"."},
        {{"--page-port", "12ab"}, false, "--page-port needs a port number from 1 to 65535, not \"12ab\"."},
        {{"--data-dir", ""}, false, "--data-dir needs a folder."},
        {{"--verbose"}, false, "Unknown argument \"--verbose\"."},
    };
    for (const auto& row : rows) {
        auto parsed = parse_command_line(row.args);
        ASSERT_EQ(parsed.has_value(), row.ok) << row.error_or_summary;
        EXPECT_EQ(row.ok ? summary(*parsed) : parsed.error().message, row.error_or_summary);
    }
}

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("vostrel-app-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

using DataFolder = TempFolder;

TEST_F(DataFolder, CommandLineBeatsEnvironmentAndFolderIsPrivate) {
    ::setenv("VOSTREL_DATA_DIR", (root / "from-env").c_str(), 1);
    EXPECT_EQ(*resolve_data_folder(std::nullopt), root / "from-env");
    EXPECT_EQ(*resolve_data_folder((root / "from-args").string()), root / "from-args");
    ::unsetenv("VOSTREL_DATA_DIR");
    ::setenv("XDG_DATA_HOME", root.c_str(), 1);
    EXPECT_EQ(*resolve_data_folder(std::nullopt), root / kAppIdentifier);

    const fs::path folder = root / "a" / "b";
    ASSERT_TRUE(create_data_folder(folder).has_value());
    struct stat info{};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    std::ofstream(root / "file") << "x";
    EXPECT_FALSE(create_data_folder(root / "file").has_value());
}

using SingleInstance = TempFolder;

TEST_F(SingleInstance, SecondLockFailsAndShowReachesTheFirst) {
    auto first = InstanceLock::try_acquire(root);
    ASSERT_TRUE(first.has_value());
    ASSERT_NE(*first, nullptr);
    auto second = InstanceLock::try_acquire(root);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, nullptr);

    EXPECT_FALSE(ask_running_instance_to_show(root).has_value()) << "nobody listens yet";

    std::atomic<int> shows = 0;
    auto listener = InstanceListener::start(root, [&] { ++shows; });
    ASSERT_TRUE(listener.has_value()) << listener.error().message;
    ASSERT_TRUE(ask_running_instance_to_show(root).has_value());
    ASSERT_TRUE(ask_running_instance_to_show(root).has_value());
    EXPECT_EQ(shows.load(), 2);

    listener->reset();
    EXPECT_FALSE(fs::exists(instance_socket_path(root)));
    first->reset();
    auto third = InstanceLock::try_acquire(root);
    ASSERT_TRUE(third.has_value());
    EXPECT_NE(*third, nullptr) << "the lock is free once its holder is gone";
}

}  // namespace
}  // namespace vostrel::app
