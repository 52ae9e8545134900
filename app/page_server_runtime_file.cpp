#include "app/page_server_runtime_file.hpp"

#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/durable_file.hpp"
#include "core/json_writer.hpp"

namespace vostrel::app {

namespace fs = std::filesystem;

fs::path runtime_file_path(const fs::path& data_dir) {
    return data_dir / "runtime" / "page-server.json";
}

std::string main_window_url(std::uint16_t port, std::string_view code) {
    return fmt::format("http://127.0.0.1:{}/?launch={}", port, code);
}

std::string companion_window_url(std::uint16_t port, std::string_view code) {
    // The page renders the companion window for the fragment "#companion".
    return fmt::format("http://127.0.0.1:{}/companion?launch={}#companion", port, code);
}

Result<void> write_runtime_file(const fs::path& data_dir, const PageServerRuntime& runtime) {
    const fs::path path = runtime_file_path(data_dir);
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (!error) fs::permissions(path.parent_path(), fs::perms::owner_all, error);
    if (error) {
        return fail(fmt::format("The folder {} could not be created: {}.",
                                path.parent_path().string(), error.message()));
    }
    const nlohmann::ordered_json document = {
        {"pid", runtime.pid},
        {"port", runtime.port},
        {"main_url", runtime.main_url},
        {"companion_url", runtime.companion_url},
        {"main_code", runtime.main_code},
        {"companion_code", runtime.companion_code},
    };
    return file::write_durably(path, json::write_tree(document, json::Style::pretty) + "\n", 0600);
}

Result<void> remove_runtime_file(const fs::path& data_dir) {
    return file::remove_if_exists(runtime_file_path(data_dir));
}

}  // namespace vostrel::app
