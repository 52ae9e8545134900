#include "agents/ea_setup/setup_env.hpp"

#include <cstdlib>
#include <ctime>
#include <thread>

namespace vostrel::ea_setup {
namespace {

std::string local_date_text() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[16];
    const std::size_t n = std::strftime(text, sizeof text, "%Y%m%d", &local);
    return std::string(text, n);
}

bool env_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

SetupEnv system_setup_env(const std::filesystem::path& app_data_dir) {
    SetupEnv env;
    if (env_set("WINEPREFIX")) env.wine_prefixes.emplace_back(std::getenv("WINEPREFIX"));
    if (env_set("HOME")) {
        const std::filesystem::path home(std::getenv("HOME"));
        env.wine_prefixes.push_back(home / ".wine");
        env.wine_prefixes.push_back(home / ".mt5");
    }
    env.payload_dir = app_data_dir / "ea-payload";
    env.has_display = env_set("DISPLAY") || env_set("WAYLAND_DISPLAY");
    env.pause = [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); };
    env.today = local_date_text;
    return env;
}

}  // namespace vostrel::ea_setup
