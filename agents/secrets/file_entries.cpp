#include "agents/secrets/file_entries.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/durable_file.hpp"
#include "core/json_reader.hpp"
#include "core/json_writer.hpp"

namespace vostrel::secrets {
namespace {

namespace fs = std::filesystem;

// Holds an exclusive flock on the lock file beside secrets.json. Each holder
// opens the file itself, so threads of one process exclude each other as well
// as other processes do.
class FileLock {
public:
    static Result<FileLock> take(const fs::path& path) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return fail(lock_failure(path, errno));
        FileLock lock(fd);
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) return fail(lock_failure(path, errno));
        }
        return lock;
    }

    FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileLock& operator=(FileLock&&) = delete;
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    explicit FileLock(int fd) : fd_(fd) {}

    static std::string lock_failure(const fs::path& path, int error) {
        return fmt::format("The secrets file lock {} couldn't be taken: {}.", path.string(), file::os_error_text(error));
    }

    int fd_;
};

std::string damaged(const fs::path& path, std::string_view what) {
    return fmt::format("The secrets file {} is damaged ({}); it is left as it is.", path.string(), what);
}

// The stored object, an empty one when there is no file yet. The failure is
// the sentence why the file could not be used; it never quotes the file.
Result<json::Value> load(const fs::path& path) {
    Result<std::string> bytes = file::read_file(path);
    if (!bytes) {
        if (bytes.error().code == file::not_found_code) return json::Value::object();
        return fail(fmt::format("The secrets file {} couldn't be read: {}.", path.string(), bytes.error().message));
    }
    Result<json::Value> tree = json::parse_json(*bytes);
    if (!tree) return fail(damaged(path, tree.error().message));
    if (!tree->is_object()) return fail(damaged(path, "it is not a JSON object"));
    for (const auto& [name, text] : tree->items()) {
        if (!text.is_string()) return fail(damaged(path, "an entry is not text"));
    }
    return tree;
}

Result<void> save(const fs::path& path, const json::Value& tree) {
    return file::write_durably(path, json::write_tree(tree, json::Style::pretty), 0600);
}

}  // namespace

FileEntries::FileEntries(const fs::path& data_dir)
    : path_(data_dir / secrets_file_name), lock_path_(data_dir / (std::string(secrets_file_name) + ".lock")) {}

// Writers replace the file by renaming, so a read without the lock still sees
// one whole version.
SecretRead FileEntries::read_entry(std::string_view entry) {
    Result<json::Value> tree = load(path_);
    if (!tree) return SecretRead::unavailable(tree.error().message);
    const auto found = tree->find(entry);
    if (found == tree->end()) return SecretRead::missing();
    return SecretRead::of(found->get<std::string>());
}

Result<void> FileEntries::write_entry(std::string_view entry, std::string_view text) {
    Result<FileLock> lock = FileLock::take(lock_path_);
    if (!lock) return std::unexpected(lock.error());
    Result<json::Value> tree = load(path_);
    if (!tree) return std::unexpected(tree.error());
    (*tree)[std::string(entry)] = std::string(text);
    return save(path_, *tree);
}

Result<bool> FileEntries::delete_entry(std::string_view entry) {
    Result<FileLock> lock = FileLock::take(lock_path_);
    if (!lock) return std::unexpected(lock.error());
    Result<json::Value> tree = load(path_);
    if (!tree) return std::unexpected(tree.error());
    if (tree->erase(std::string(entry)) == 0) return false;
    if (auto saved = save(path_, *tree); !saved) return std::unexpected(saved.error());
    return true;
}

}  // namespace vostrel::secrets
