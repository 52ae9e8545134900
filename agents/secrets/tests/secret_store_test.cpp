// Splitting, joining and the three read outcomes of the secret store, over
// entries kept in memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "agents/secrets/memory_entries.hpp"
#include "agents/secrets/secret_store.hpp"

namespace vostrel::secrets {
namespace {

using Entries = std::map<std::string, std::string, std::less<>>;

const std::string marker_start = "\x01parts:";

// Memory entries that refuse chosen entries and count every call, to show
// where a store stops.
class FaultyEntries final : public SecretEntries {
public:
    SecretRead read_entry(std::string_view entry) override {
        ++calls;
        return memory.read_entry(entry);
    }
    Result<void> write_entry(std::string_view entry, std::string_view text) override {
        ++calls;
        if (refused.contains(std::string(entry))) return fail("Access is denied.");
        return memory.write_entry(entry, text);
    }
    Result<bool> delete_entry(std::string_view entry) override {
        ++calls;
        if (refuse_deletes || refused.contains(std::string(entry))) return fail("Access is denied.");
        return memory.delete_entry(entry);
    }

    MemoryEntries memory;
    std::set<std::string> refused;
    bool refuse_deletes = false;
    std::uint64_t calls = 0;
};

class SecretStoreTest : public testing::Test {
protected:
    void put(const std::string& entry, const std::string& text) { ASSERT_TRUE(entries->write_entry(entry, text)); }

    std::shared_ptr<MemoryEntries> entries = std::make_shared<MemoryEntries>();
    SecretStore store{entries};
};

std::string repeated(std::size_t count, std::string_view character) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += character;
    return text;
}

TEST_F(SecretStoreTest, SplitsByCharactersAndReadsBackWhole) {
    struct Row {
        std::size_t length;
        std::string_view character;
        Entries stored;
    };
    const std::vector<Row> rows = {
        {1000, "a", {{"k", repeated(1000, "a")}}},
        {1000, "\xC3\xA9", {{"k", repeated(1000, "\xC3\xA9")}}},  // 2000 bytes, still whole
        {1001, "a", {{"k", marker_start + "2"}, {"k#1", repeated(1000, "a")}, {"k#2", "a"}}},
        {2500, "\xE2\x82\xAC", {{"k", marker_start + "3"}, {"k#1", repeated(1000, "\xE2\x82\xAC")},
                                {"k#2", repeated(1000, "\xE2\x82\xAC")}, {"k#3", repeated(500, "\xE2\x82\xAC")}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.length);
        auto fresh = std::make_shared<MemoryEntries>();
        const SecretStore split(fresh);
        const std::string value = repeated(row.length, row.character);
        ASSERT_TRUE(split.set("k", value));
        EXPECT_EQ(fresh->snapshot(), row.stored);
        EXPECT_EQ(split.get("k"), SecretRead::of(value));
    }
}

TEST_F(SecretStoreTest, ShorterValuesRemoveThePartsTheyNoLongerUse) {
    ASSERT_TRUE(store.set("k", repeated(3500, "x")));
    ASSERT_EQ(entries->snapshot().size(), 5u);

    ASSERT_TRUE(store.set("k", repeated(2500, "y")));
    EXPECT_EQ(entries->snapshot(), (Entries{{"k", marker_start + "3"},
                                            {"k#1", repeated(1000, "y")},
                                            {"k#2", repeated(1000, "y")},
                                            {"k#3", repeated(500, "y")}}));

    ASSERT_TRUE(store.set("k", "short"));
    EXPECT_EQ(entries->snapshot(), (Entries{{"k", "short"}}));
}

TEST_F(SecretStoreTest, MainEntryTextDecidesWhatIsRead) {
    struct Row {
        std::string main;
        SecretRead expected;
    };
    const std::vector<Row> rows = {
        {"", SecretRead::missing()},
        {"plain", SecretRead::of("plain")},
        {marker_start, SecretRead::of(marker_start)},
        {marker_start + "ab", SecretRead::of(marker_start + "ab")},
        {marker_start + "-1", SecretRead::of(marker_start + "-1")},
        {marker_start + " 2", SecretRead::of(marker_start + " 2")},
        {marker_start + "+", SecretRead::of(marker_start + "+")},
        {marker_start + "18446744073709551616", SecretRead::of(marker_start + "18446744073709551616")},
        {marker_start + "0", SecretRead::missing()},
        {marker_start + "+2", SecretRead::of("onetwo")},
        {marker_start + "002", SecretRead::of("onetwo")},
        {marker_start + "3", SecretRead::missing()},  // part 3 is gone
        {marker_start + "18446744073709551615", SecretRead::missing()},
    };
    put("k#1", "one");
    put("k#2", "two");
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.main));
        put("k", row.main);
        EXPECT_EQ(store.get("k"), row.expected);
    }
}

TEST_F(SecretStoreTest, AGapInThePartsReadsAsMissing) {
    ASSERT_TRUE(store.set("k", repeated(2500, "z")));
    ASSERT_TRUE(entries->delete_entry("k#2"));
    EXPECT_TRUE(store.get("k").is_missing());
}

TEST_F(SecretStoreTest, EmptyPartsJoinToNothing) {
    put("k", marker_start + "2");
    put("k#1", "");
    put("k#2", "");
    EXPECT_TRUE(store.get("k").is_missing());
}

TEST_F(SecretStoreTest, ValuesThatLookLikeAMarkerReadBackAsThemselves) {
    for (const std::string& value : {marker_start + "2", marker_start + "0", marker_start + "+7"}) {
        SCOPED_TRACE(testing::PrintToString(value));
        ASSERT_TRUE(store.set("k", value));
        EXPECT_EQ(store.get("k"), SecretRead::of(value));
    }
}

TEST_F(SecretStoreTest, EmptyValueIsStoredAndReadsAsMissing) {
    ASSERT_TRUE(store.set("k", repeated(1500, "q")));
    ASSERT_TRUE(store.set("k", ""));
    EXPECT_TRUE(store.get("k").is_missing());
    EXPECT_EQ(entries->snapshot(), (Entries{{"k", ""}}));
}

TEST_F(SecretStoreTest, RemoveTakesThePartsAlongAndAllowsNothingStored) {
    ASSERT_TRUE(store.set("k", repeated(2500, "r")));
    ASSERT_TRUE(store.set("other", "kept"));
    ASSERT_TRUE(store.remove("k"));
    EXPECT_EQ(entries->snapshot(), (Entries{{"other", "kept"}}));
    EXPECT_TRUE(store.get("k").is_missing());
    EXPECT_TRUE(store.remove("never_stored"));
}

// A damaged count must neither run a loop for ever nor stop a store or a
// removal from finishing.
TEST_F(SecretStoreTest, HugePartCountsEndAtTheFirstMissingPart) {
    auto faulty = std::make_shared<FaultyEntries>();
    const SecretStore guarded(faulty);
    const std::string huge = marker_start + "18446744073709551615";

    ASSERT_TRUE(faulty->memory.write_entry("k", huge));
    ASSERT_TRUE(faulty->memory.write_entry("k#1", "a"));
    ASSERT_TRUE(faulty->memory.write_entry("k#2", "b"));
    ASSERT_TRUE(guarded.set("k", "new"));
    EXPECT_EQ(faulty->memory.snapshot(), (Entries{{"k", "new"}}));

    ASSERT_TRUE(faulty->memory.write_entry("k", huge));
    ASSERT_TRUE(faulty->memory.write_entry("k#1", "a"));
    ASSERT_TRUE(guarded.remove("k"));
    EXPECT_TRUE(faulty->memory.snapshot().empty());

    // Refused part deletes end the sweep too, and the store still succeeds.
    ASSERT_TRUE(faulty->memory.write_entry("k", huge));
    ASSERT_TRUE(faulty->memory.write_entry("k#1", "a"));
    faulty->refuse_deletes = true;
    faulty->calls = 0;
    ASSERT_TRUE(guarded.set("k", "again"));
    EXPECT_EQ(faulty->calls, 3u);  // read, write, one refused delete
    EXPECT_EQ(guarded.get("k"), SecretRead::of("again"));
}

TEST_F(SecretStoreTest, RefusedWriteStopsAndKeepsTheOldValueReadable) {
    auto faulty = std::make_shared<FaultyEntries>();
    const SecretStore guarded(faulty);
    ASSERT_TRUE(guarded.set("k", "old"));
    faulty->refused = {"k#2"};

    const Result<void> stored = guarded.set("k", repeated(2500, "n"));
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error().message, "could not save to the system keychain: Access is denied.");
    EXPECT_FALSE(faulty->memory.snapshot().contains("k#3"));
    EXPECT_EQ(guarded.get("k"), SecretRead::of("old"));

    faulty->refused = {"k"};
    const Result<void> removed = guarded.remove("k");
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().message, "Access is denied.");
}

TEST_F(SecretStoreTest, UnavailableIsNeverReportedAsMissing) {
    ASSERT_TRUE(store.set("k", repeated(1500, "u")));
    entries->set_unavailable("The system keychain is locked.");

    const SecretRead read = store.get("k");
    EXPECT_TRUE(read.is_unavailable());
    EXPECT_EQ(read.reason(), "The system keychain is locked.");
    EXPECT_TRUE(store.get("never_stored").is_unavailable());
    const Result<void> stored = store.set("k", "v");
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error().message, "could not save to the system keychain: The system keychain is locked.");
    EXPECT_FALSE(store.remove("k"));

    entries->set_unavailable(std::nullopt);
    EXPECT_EQ(store.get("k"), SecretRead::of(repeated(1500, "u")));
}

TEST_F(SecretStoreTest, UnavailablePartReadsAsUnavailable) {
    ASSERT_TRUE(store.set("k", repeated(1500, "p")));

    class PartLocked final : public SecretEntries {
    public:
        explicit PartLocked(SecretEntries& inner) : inner_(inner) {}
        SecretRead read_entry(std::string_view entry) override {
            if (entry == "k#2") return SecretRead::unavailable("Bus error.");
            return inner_.read_entry(entry);
        }
        Result<void> write_entry(std::string_view e, std::string_view t) override { return inner_.write_entry(e, t); }
        Result<bool> delete_entry(std::string_view e) override { return inner_.delete_entry(e); }

    private:
        SecretEntries& inner_;
    };
    const SecretStore partly(std::make_shared<PartLocked>(*entries));
    EXPECT_EQ(partly.get("k"), SecretRead::unavailable("Bus error."));
}

TEST_F(SecretStoreTest, BadNamesAndValuesChangeNothing) {
    ASSERT_TRUE(store.set("k", "kept"));
    const Entries before = entries->snapshot();
    for (const std::string& name : {std::string(), std::string("k#1"), std::string("a\nb"), std::string("\xFF")}) {
        EXPECT_FALSE(store.set(name, "v"));
        EXPECT_FALSE(store.remove(name));
        EXPECT_TRUE(store.get(name).is_unavailable());
    }
    const Result<void> bad_value = store.set("k", "\xC3");
    ASSERT_FALSE(bad_value);
    EXPECT_EQ(bad_value.error().message, "The secret is not valid UTF-8 text; nothing was saved.");
    EXPECT_EQ(entries->snapshot(), before);
}

TEST(SecretNamesTest, FamiliesAreBuiltFromTheirPrefix) {
    EXPECT_EQ(mobile_pair_name("a1b2"), "mobile_pair_a1b2");
    EXPECT_EQ(site_login_name("www.example.com"), "site_login:example.com");
    EXPECT_EQ(site_login_name("example.com"), "site_login:example.com");
    EXPECT_EQ(site_login_name("wwwexample.com"), "site_login:wwwexample.com");
    EXPECT_EQ(site_login_name("app.www.example.com"), "site_login:app.www.example.com");
}

}  // namespace
}  // namespace vostrel::secrets
