#pragma once
// One running copy per data folder. The first start holds a lock on a file in
// the data folder for its whole life and listens on a private local socket; a
// second start finds the lock taken, asks the first to show its main window
// and leaves without touching anything else.

#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "core/result.hpp"

namespace vostrel::app {

class InstanceLock {
public:
    // Empty result value: another instance holds the lock.
    static Result<std::unique_ptr<InstanceLock>> try_acquire(const std::filesystem::path& data_folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_;
};

// Serves "show" requests from later starts while it lives.
class InstanceListener {
public:
    static Result<std::unique_ptr<InstanceListener>> start(const std::filesystem::path& data_folder,
                                                           std::function<void()> on_show);
    ~InstanceListener();
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

private:
    InstanceListener(int listen_fd, int wake_fd, std::filesystem::path socket_path, std::function<void()> on_show);
    void serve(std::stop_token stop);

    int listen_fd_;
    int wake_fd_;
    std::filesystem::path socket_path_;
    std::function<void()> on_show_;
    std::jthread thread_;
};

// Asks the running instance to show its main window.
Result<void> ask_running_instance_to_show(const std::filesystem::path& data_folder);

std::filesystem::path instance_socket_path(const std::filesystem::path& data_folder);

}  // namespace vostrel::app
