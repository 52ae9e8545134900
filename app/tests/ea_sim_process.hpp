#pragma once
// The Expert Advisor stand-in started as a process for tests, its output
// collected in a file. Needs VOSTREL_EA_SIM, the path of vostrel-ea-sim.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/tests/child_process.hpp"

extern char** environ;

namespace vostrel::app::page_client {

// One run of the stand-in; killed at the end.
class EaSim {
public:
    EaSim(const std::filesystem::path& output, std::vector<std::string> args) : output_(output) {
        args.insert(args.begin(), VOSTREL_EA_SIM);
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int spawned = posix_spawn(&pid_, VOSTREL_EA_SIM, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) throw std::runtime_error("spawn " VOSTREL_EA_SIM);
    }
    ~EaSim() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    EaSim(const EaSim&) = delete;
    EaSim& operator=(const EaSim&) = delete;

    std::string output() const { return vostrel::testing::read_text(output_); }

private:
    pid_t pid_ = 0;
    std::filesystem::path output_;
};

}  // namespace vostrel::app::page_client
