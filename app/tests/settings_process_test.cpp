// The settings step of the real program: an unreadable file halts new
// orders, is set aside and reported, and the halt survives a killed run.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/tests/child_process.hpp"

extern char** environ;

namespace vostrel::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vostrel::testing::read_text;
using vostrel::testing::TempFolder;
using vostrel::testing::write_text;

// The program beside this test in the build folder, unless the build names it.
std::string program_path() {
#ifdef VOSTREL_BINARY
    return VOSTREL_BINARY;
#else
    return (fs::read_symlink("/proc/self/exe").parent_path() / "vostrel").string();
#endif
}

std::uint16_t free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

template <class Check>
bool eventually(Check check, std::chrono::milliseconds patience = std::chrono::seconds(15)) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < until) {
        if (check()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return check();
}

// One headless run with its output in a file; killed when still running at the end.
class ProgramRun {
public:
    ProgramRun(const fs::path& data_dir, const fs::path& output, const std::vector<std::string>& environment)
        : output_(output) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const std::string program = program_path();
        const std::string dir = data_dir.string();
        const std::string port = std::to_string(free_port());
        const char* argv[] = {program.c_str(), "--headless", "--data-dir", dir.c_str(), "--page-port", port.c_str(),
                              nullptr};
        std::vector<std::string> env_text(environment);
        for (char** entry = environ; *entry; ++entry) env_text.emplace_back(*entry);
        std::vector<char*> env;
        for (auto& entry : env_text) env.push_back(entry.data());
        env.push_back(nullptr);
        const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, const_cast<char* const*>(argv),
                                        env.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) throw std::runtime_error("spawn");
    }
    ~ProgramRun() {
        if (!status_) {
            ::kill(pid_, SIGKILL);
            wait_for_exit();
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int number) const { ::kill(pid_, number); }
    std::string output() const { return read_text(output_); }

    // The exit status, or -signal; nullopt while it runs on.
    std::optional<int> wait_for_exit() {
        eventually([&] {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            }
            return status_.has_value();
        });
        return status_;
    }

private:
    fs::path output_;
    pid_t pid_ = 0;
    std::optional<int> status_;
};

class SettingsProcess : public ::testing::Test {
protected:
    fs::path settings_file() const { return data.path() / "settings.json"; }

    // A run that got past its start-up: it wrote its own runtime file.
    std::unique_ptr<ProgramRun> start() {
        const fs::path output = logs.path() / ("run-" + std::to_string(++runs));
        auto run = std::make_unique<ProgramRun>(data.path(), output, environment);
        const fs::path runtime = data.path() / "runtime" / "page-server.json";
        EXPECT_TRUE(eventually([&] {
            if (!fs::exists(runtime)) return false;
            const json file = json::parse(read_text(runtime), nullptr, false);
            return file.is_object() && file.value("pid", 0) == run->pid();
        })) << run->output();
        return run;
    }

    std::vector<fs::path> backups() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(data.path())) {
            if (entry.path().filename().string().starts_with("settings.corrupt-")) found.push_back(entry.path());
        }
        return found;
    }

    TempFolder data;
    TempFolder logs;
    int runs = 0;
    std::vector<std::string> environment = {"VOSTREL_SECRET_BACKEND=file"};
};

TEST_F(SettingsProcess, AnUnreadableFileHaltsNewOrdersAndTheHaltSurvivesAKilledRun) {
    const std::string broken = R"({"magic": 7, "limits": {"max_lots": "lots"}, "api_key": "older-key"})";
    write_text(settings_file(), broken);
    {
        auto run = start();
        EXPECT_NE(run->output().find("settings.json couldn't be read (invalid type: string \"lots\", expected f64"),
                  std::string::npos)
            << run->output();
        EXPECT_NE(run->output().find("2 setting(s) recovered"), std::string::npos) << run->output();
        EXPECT_NE(run->output().find("new orders are halted until the risk limits are checked"), std::string::npos);
        run->signal(SIGKILL);
        EXPECT_EQ(run->wait_for_exit(), -SIGKILL);
    }
    ASSERT_EQ(backups().size(), 1u);
    EXPECT_EQ(read_text(backups()[0]), broken);
    const json saved = json::parse(read_text(settings_file()));
    EXPECT_EQ(saved.at("magic"), 7);
    EXPECT_EQ(saved.at("limits").at("trading_halted"), true);
    EXPECT_FALSE(saved.contains("api_key")) << "the bridge key went to the secret store";

    auto next = start();
    EXPECT_EQ(next->output().find("couldn't be read"), std::string::npos) << next->output();
    EXPECT_EQ(json::parse(read_text(settings_file())).at("limits").at("trading_halted"), true);
    EXPECT_EQ(backups().size(), 1u);
    next->signal(SIGTERM);
    EXPECT_EQ(next->wait_for_exit(), 0) << next->output();
}

TEST_F(SettingsProcess, ASettingsFileThatCannotBeWrittenEndsTheStartWithStatus101) {
    environment.push_back("VOSTREL_FAULT_POINTS=durable.before_temp_write");
    ProgramRun run(data.path(), logs.path() / "run", environment);
    EXPECT_EQ(run.wait_for_exit(), 101) << run.output();
    EXPECT_NE(run.output().find("The settings file couldn't be written in " + data.path().string() + ": "),
              std::string::npos)
        << run.output();
    EXPECT_NE(run.output().find("Nothing was sent to MetaTrader."), std::string::npos);
    EXPECT_FALSE(fs::exists(settings_file()));
}

}  // namespace
}  // namespace vostrel::app
