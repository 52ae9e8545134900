#pragma once
// The real program started as a process for tests: a temporary data folder,
// its own page port, its output collected as it goes, and a page client to
// call its commands.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/page_client.hpp"

extern char** environ;

namespace vostrel::app::page_client {

inline std::uint16_t free_port() {
    net::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(net::ip::address_v4::loopback(), 0));
    return acceptor.local_endpoint().port();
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

// One run of vostrel --headless; killed if it still runs at the end.
class Program {
public:
    Program(const fs::path& data_dir, std::uint16_t port, const std::vector<std::string>& environment = {})
        : port_(port) {
        int pipe_fds[2];
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
        const std::string dir = data_dir.string();
        const std::string port_text = std::to_string(port);
        const char* argv[] = {VOSTREL_BINARY, "--headless", "--data-dir", dir.c_str(), "--page-port",
                              port_text.c_str(), nullptr};
        std::vector<std::string> env_text(environment);
        for (char** entry = environ; *entry; ++entry) env_text.emplace_back(*entry);
        std::vector<char*> env;
        for (auto& entry : env_text) env.push_back(entry.data());
        env.push_back(nullptr);
        const int spawned = posix_spawn(&pid_, VOSTREL_BINARY, &actions, nullptr, const_cast<char* const*>(argv),
                                        env.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_fds[1]);
        if (spawned != 0) throw std::runtime_error("spawn");
        reader_ = std::jthread([this, fd = pipe_fds[0]] {
            char buffer[4096];
            for (;;) {
                const auto got = ::read(fd, buffer, sizeof buffer);
                if (got <= 0) break;
                std::lock_guard lock(mutex_);
                output_.append(buffer, static_cast<std::size_t>(got));
            }
            ::close(fd);
        });
    }

    ~Program() {
        if (!exit_status_) {
            ::kill(pid_, SIGKILL);
            wait_for_exit();
        }
    }

    void signal(int number) { ::kill(pid_, number); }
    pid_t pid() const { return pid_; }
    std::uint16_t port() const { return port_; }

    // The exit status, or -signal when a signal ended it; nullopt while it runs on.
    std::optional<int> wait_for_exit(std::chrono::milliseconds patience = std::chrono::seconds(15)) {
        eventually([&] {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            }
            return exit_status_.has_value();
        }, patience);
        if (exit_status_ && reader_.joinable()) reader_.join();
        return exit_status_;
    }

    std::string output() const {
        std::lock_guard lock(mutex_);
        return output_;
    }

private:
    pid_t pid_ = 0;
    std::uint16_t port_;
    std::optional<int> exit_status_;
    mutable std::mutex mutex_;
    std::string output_;
    std::jthread reader_;
};

inline fs::path runtime_file(const fs::path& data_dir) { return data_dir / "runtime" / "page-server.json"; }

// Starts the program and waits until it serves: its own runtime file is there
// (a killed run leaves its file behind, so the pid must match).
inline std::unique_ptr<Program> start_serving(const fs::path& data_dir, const std::vector<std::string>& environment = {}) {
    auto program = std::make_unique<Program>(data_dir, free_port(), environment);
    const bool serving = eventually([&] {
        if (!fs::exists(runtime_file(data_dir))) return false;
        const json file = json::parse(read_text(runtime_file(data_dir)), nullptr, false);
        return file.is_object() && file.value("pid", 0) == program->pid();
    });
    if (!serving) throw std::runtime_error("the program did not start serving:\n" + program->output());
    return program;
}

// Exchanges a window's launch code for its secret.
inline std::string secret_for(std::uint16_t port, const std::string& code) {
    const auto answer = http_call(port, http::verb::post, "/launch", {{"Content-Type", "application/json"}},
                                  json{{"code", code}}.dump());
    if (answer.result() != http::status::ok) throw std::runtime_error("launch refused: " + answer.body());
    return json::parse(answer.body()).at("secret").get<std::string>();
}

inline http::response<http::string_body> ipc(std::uint16_t port, std::string_view command, const std::string& secret,
                                             std::string body = "{}") {
    return http_call(port, http::verb::post, "/ipc/" + std::string(command),
                     {{"Authorization", "Bearer " + secret}, {"Content-Type", "application/json"}}, std::move(body));
}

}  // namespace vostrel::app::page_client
