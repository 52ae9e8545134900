#include "app/window_opener.hpp"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>

#include "core/log.hpp"

extern char** environ;

namespace vostrel::app {

Desktop detect_desktop(bool headless) {
    if (headless) return {false};
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return {(x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0')};
}

void open_window_address(const Desktop& desktop, const std::string& label, const std::string& address) {
    fmt::print("Vostrel {} window: {}\n", label, address);
    std::fflush(stdout);
    if (!desktop.available) return;
    // A fixed argument list and no shell: the address is never interpreted.
    const char* argv[] = {"xdg-open", address.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        log::warn("vostrel_desktop_lib", "could not open the {} window: xdg-open is not available", label);
        return;
    }
    // xdg-open hands the address to the browser and returns; reap it so no zombie remains.
    int status = 0;
    waitpid(child, &status, 0);
}

}  // namespace vostrel::app
