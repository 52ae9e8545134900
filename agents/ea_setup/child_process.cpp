#include "agents/ea_setup/child_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <pthread.h>
#include <cstring>
#include <thread>

#include "core/durable_file.hpp"

extern char** environ;

namespace vostrel::ea_setup {
namespace {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Fd read_end;
    Fd write_end;
};

Result<Pipe> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return fail(file::os_error_text(errno));
    return Pipe{Fd(fds[0]), Fd(fds[1])};
}

std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        bool replaced = false;
        for (const auto& [key, value] : extra) {
            if (text.starts_with(key + "=")) replaced = true;
        }
        if (!replaced) entries.emplace_back(text);
    }
    for (const auto& [key, value] : extra) entries.push_back(key + "=" + value);
    return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// stdin_fd and stdout_fd < 0 mean /dev/null.
Result<pid_t> spawn(const ChildRun& run, int stdin_fd, int stdout_fd) {
    SpawnActions actions;
    if (stdin_fd >= 0) {
        ::posix_spawn_file_actions_adddup2(actions.get(), stdin_fd, 0);
    } else {
        ::posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    }
    if (stdout_fd >= 0) {
        ::posix_spawn_file_actions_adddup2(actions.get(), stdout_fd, 1);
    } else {
        ::posix_spawn_file_actions_addopen(actions.get(), 1, "/dev/null", O_WRONLY, 0);
    }
    ::posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0);
    if (run.working_dir) ::posix_spawn_file_actions_addchdir_np(actions.get(), run.working_dir->c_str());

    std::vector<std::string> argv_texts{run.program};
    argv_texts.insert(argv_texts.end(), run.args.begin(), run.args.end());
    auto argv = pointers(argv_texts);
    auto env_texts = environment_with(run.env);
    auto envp = pointers(env_texts);

    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, run.program.c_str(), actions.get(), nullptr, argv.data(), envp.data());
    if (rc != 0) return fail(file::os_error_text(rc));
    return pid;
}

int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A program that exits without reading its input must not kill us with
// SIGPIPE: the signal is blocked on this thread while writing, and one it
// raised is taken off before the old mask comes back.
void write_input(int fd, std::string_view rest) {
    if (rest.empty()) return;
    sigset_t pipe_only, old_mask;
    ::sigemptyset(&pipe_only);
    ::sigaddset(&pipe_only, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);
    bool broken = false;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            broken = n < 0 && errno == EPIPE;
            break;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    if (broken && ::sigismember(&old_mask, SIGPIPE) == 0) {
        const timespec no_wait{0, 0};
        while (::sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
}

}  // namespace

Result<ChildOutput> run_and_wait(const ChildRun& run) {
    auto in = make_pipe();
    if (!in) return std::unexpected(in.error());
    auto out = make_pipe();
    if (!out) return std::unexpected(out.error());
    auto pid = spawn(run, in->read_end.get(), out->write_end.get());
    if (!pid) return std::unexpected(pid.error());
    in->read_end.reset();
    out->write_end.reset();

    write_input(in->write_end.get(), run.input);
    in->write_end.reset();

    ChildOutput result;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out->read_end.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.out.append(buffer, static_cast<std::size_t>(n));
    }
    result.exit_code = wait_for(*pid);
    return result;
}

Result<void> start_detached(const ChildRun& run) {
    auto pid = spawn(run, -1, -1);
    if (!pid) return std::unexpected(pid.error());
    std::thread([child = *pid] { wait_for(child); }).detach();
    return {};
}

}  // namespace vostrel::ea_setup
