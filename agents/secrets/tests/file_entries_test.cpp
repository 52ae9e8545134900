// The "secrets.json" backend: durable, private, shared safely between
// threads and stores, and never rewritten from a file it could not read.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "agents/secrets/file_entries.hpp"
#include "agents/secrets/secret_store.hpp"
#include "core/durable_file.hpp"

namespace vostrel::secrets {
namespace {

namespace fs = std::filesystem;

class FileEntriesTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vostrel-secrets-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path file() const { return dir / "secrets.json"; }
    SecretStore open_store() const { return SecretStore(std::make_shared<FileEntries>(dir)); }

    fs::path dir;
};

TEST_F(FileEntriesTest, KeepsSplitValuesAcrossStoresInAPrivateFile) {
    const std::string long_value(2500, 'k');
    ASSERT_TRUE(open_store().set(tiingo_api_key, long_value));
    ASSERT_TRUE(open_store().set(bridge_api_key, "0123456789abcdef0123456789abcdef"));

    const SecretStore other = open_store();
    EXPECT_EQ(other.get(tiingo_api_key), SecretRead::of(long_value));
    EXPECT_TRUE(other.get(finnhub_api_key).is_missing());

    struct stat info{};
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ASSERT_TRUE(other.remove(tiingo_api_key));
    const Result<std::string> text = file::read_file(file());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find("tiingo_api_key"), std::string::npos);  // parts went with it
    EXPECT_NE(text->find("bridge_api_key"), std::string::npos);
}

TEST_F(FileEntriesTest, NoFileYetReadsAsMissing) {
    EXPECT_TRUE(open_store().get(bridge_api_key).is_missing());
    EXPECT_TRUE(open_store().remove(bridge_api_key));
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(FileEntriesTest, ConcurrentStoresKeepEveryValue) {
    constexpr int threads = 6;
    constexpr int names_per_thread = 8;
    auto value_of = [](int thread, int index) { return std::string(900 + 150 * index, static_cast<char>('a' + thread)); };

    std::vector<std::jthread> writers;
    for (int thread = 0; thread < threads; ++thread) {
        writers.emplace_back([&, thread] {
            const SecretStore own = open_store();  // each thread its own store: only the file lock is shared
            for (int index = 0; index < names_per_thread; ++index) {
                const std::string name = "t" + std::to_string(thread) + "_" + std::to_string(index);
                EXPECT_TRUE(own.set(name, value_of(thread, index)));
            }
        });
    }
    writers.clear();

    const SecretStore reader = open_store();
    for (int thread = 0; thread < threads; ++thread) {
        for (int index = 0; index < names_per_thread; ++index) {
            const std::string name = "t" + std::to_string(thread) + "_" + std::to_string(index);
            EXPECT_EQ(reader.get(name), SecretRead::of(value_of(thread, index))) << name;
        }
    }
}

TEST_F(FileEntriesTest, UnusableFileIsUnavailableAndLeftAsItIs) {
    const std::vector<std::string> damaged = {
        "{\"bridge_api_key\": \"abc\"",  // cut short
        "[\"bridge_api_key\"]",
        "{\"bridge_api_key\": 5}",
        "",
        "\xEF\xBB\xBF{}",
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(testing::PrintToString(text));
        ASSERT_TRUE(file::write_durably(file(), text));
        const SecretStore store = open_store();

        const SecretRead read = store.get(bridge_api_key);
        ASSERT_TRUE(read.is_unavailable());
        EXPECT_NE(read.reason().find("is damaged"), std::string::npos) << read.reason();
        EXPECT_EQ(read.reason().find("abc"), std::string::npos) << "a reason must not quote the file";
        EXPECT_FALSE(store.set(bridge_api_key, "new"));
        EXPECT_FALSE(store.remove(bridge_api_key));
        EXPECT_EQ(file::read_file(file()), text);
    }
}

TEST_F(FileEntriesTest, UnreadableFileIsUnavailable) {
    fs::create_directory(file());  // reading a folder fails whoever runs the test
    const SecretStore store = open_store();
    EXPECT_TRUE(store.get(bridge_api_key).is_unavailable());
    const Result<void> stored = store.set(bridge_api_key, "new");
    ASSERT_FALSE(stored);
    EXPECT_TRUE(stored.error().message.starts_with("could not save to the system keychain: The secrets file "))
        << stored.error().message;
    EXPECT_TRUE(fs::is_directory(file()));
}

}  // namespace
}  // namespace vostrel::secrets
