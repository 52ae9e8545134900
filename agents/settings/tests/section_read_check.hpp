#pragma once
// Test helpers for settings sections: a read on both paths (text and value
// tree) that must agree, and the round trip text -> record -> text.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/json_schema.hpp"
#include "core/json_reader.hpp"
#include "core/json_writer.hpp"
#include "core/result.hpp"

namespace vostrel::settings::testing {

inline std::string without_position(const std::string& sentence) {
    return sentence.substr(0, sentence.find(" at line "));
}

// Reads `text` as T from text and from its value tree. Both must succeed
// with the same record or fail with the same sentence (the tree's without a
// position). A repeated key only fails on the text path, so such rows pass
// tree_may_differ. Gives the text path's result.
template <class T>
Result<T> read_both(std::string_view text, bool tree_may_differ = false) {
    auto from_text = json::read_text<T>(text);
    if (tree_may_differ) return from_text;
    const auto tree = json::parse_json(text);
    EXPECT_TRUE(tree.has_value()) << text;
    if (!tree) return from_text;
    const auto from_tree = json::read_tree<T>(*tree);
    EXPECT_EQ(from_text.has_value(), from_tree.has_value()) << text;
    if (from_text && from_tree) {
        EXPECT_TRUE(*from_text == *from_tree) << text;
    } else if (!from_text && !from_tree) {
        // An array longer than the record is "trailing characters" in text
        // and an "invalid length" in a tree; every other failure reads alike.
        const std::string sentence = without_position(from_text.error().message);
        if (sentence == "trailing characters") {
            EXPECT_TRUE(from_tree.error().message.starts_with("invalid length ")) << text;
        } else {
            EXPECT_EQ(sentence, from_tree.error().message) << text;
        }
    }
    return from_text;
}

// One row of a reading table: the text, and either the record it reads as or
// the sentence its read fails with.
template <class T>
struct ReadRow {
    std::string text;
    T expected;
    std::string failure = "";   // non-empty: the read fails with this sentence
    bool repeated_key = false;  // the text repeats a key: only the text path fails
};

template <class T>
void expect_reads(const std::vector<ReadRow<T>>& rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto read = read_both<T>(row.text, row.repeated_key);
        if (row.failure.empty()) {
            ASSERT_TRUE(read.has_value()) << read.error().message;
            EXPECT_TRUE(*read == row.expected);
        } else {
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(without_position(read.error().message), row.failure);
        }
    }
}

// Written text and tree agree, and both read back to an equal record.
template <class T>
void expect_round_trip(const T& record) {
    const std::string text = json::write_text(record, json::Style::pretty);
    EXPECT_EQ(json::write_tree(json::to_tree(record), json::Style::pretty), text);
    const auto back = json::read_text<T>(text);
    ASSERT_TRUE(back.has_value()) << back.error().message;
    EXPECT_TRUE(*back == record) << text;
    EXPECT_EQ(json::write_text(*back, json::Style::pretty), text);
}

}  // namespace vostrel::settings::testing
