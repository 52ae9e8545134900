#include "agents/settings/provider_config.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <fmt/format.h>

#include "agents/settings/section_rules.hpp"

namespace vostrel::settings {

ProviderConfig default_provider_config() { return ClaudeCli{}; }

Result<void> check_program_path(std::string_view path) {
    if (path.empty()) return {};
    if (!path.starts_with('/') || path.find('\0') != std::string_view::npos) return fail("the program path must be a full path starting with /");
    const std::string file(path);
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return fail(fmt::format("there is no program at {}", file));
    if (!S_ISREG(info.st_mode) || ::access(file.c_str(), X_OK) != 0) {
        return fail(fmt::format("{} is not a program file this user may run", file));
    }
    return {};
}

Result<void> validate_provider_config(const ProviderConfig& provider) {
    if (const auto* claude = std::get_if<ClaudeCli>(&provider)) return check_program_path(claude->path);
    if (const auto* codex = std::get_if<CodexCli>(&provider)) return check_program_path(codex->path);
    if (const auto* ollama = std::get_if<Ollama>(&provider)) {
        if (!is_web_address(ollama->base_url, false)) {
            return fail("the model server address must be an http:// or https:// address");
        }
    }
    return {};
}

}  // namespace vostrel::settings
