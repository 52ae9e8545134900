#include "core/command_args.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/json_reader.hpp"

namespace vostrel {
namespace {

json::Value payload(std::string_view text) { return *json::parse_json(text); }

TEST(CommandArgs, PresentKeysDecodeAndExtraKeysAreIgnored) {
    const auto args = payload(R"({"symbol": "EURUSD", "slPoints": 150, "lots": 1, "tags": ["a"], "extra": {}})");
    const ArgsReader reader("place_order", args);
    EXPECT_EQ(reader.required<std::string>("symbol"), "EURUSD");
    EXPECT_EQ(reader.required<std::uint32_t>("slPoints"), 150u);
    EXPECT_EQ(reader.required<double>("lots"), 1.0);
    EXPECT_EQ(reader.required<std::vector<std::string>>("tags"), std::vector<std::string>{"a"});
    EXPECT_EQ(reader.optional<std::string>("comment").value(), std::nullopt);
}

TEST(CommandArgs, FailuresNameTheKeyAndTheCommand) {
    const auto args = payload(R"({"lots": "x", "halted": null, "comment": 5, "slPoints": -1})");
    const ArgsReader reader("place_order", args);
    const std::vector<std::pair<Result<double>, std::string>> failures = {
        {reader.required<double>("lots"),
         "invalid args `lots` for command `place_order`: invalid type: string \"x\", expected f64"},
        {reader.required<double>("tpPoints"),
         "invalid args `tpPoints` for command `place_order`: command place_order missing required key tpPoints"},
        {reader.required<double>("halted"),
         "invalid args `halted` for command `place_order`: invalid type: null, expected f64"},
    };
    for (const auto& [result, sentence] : failures) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message, sentence);
    }
    EXPECT_EQ(reader.optional<bool>("halted").value(), std::nullopt);
    EXPECT_EQ(reader.optional<std::string>("comment").error().message,
              "invalid args `comment` for command `place_order`: invalid type: integer `5`, expected a string");
    EXPECT_EQ(reader.required<std::uint32_t>("slPoints").error().message,
              "invalid args `slPoints` for command `place_order`: invalid value: integer `-1`, expected u32");
}

TEST(CommandArgs, PayloadMustBeAnObjectOrNothing) {
    const json::Value nothing;
    const ArgsReader empty("get_status", nothing);
    EXPECT_EQ(empty.optional<bool>("verbose").value(), std::nullopt);
    EXPECT_EQ(empty.required<bool>("verbose").error().message,
              "invalid args `verbose` for command `get_status`: command get_status missing required key verbose");

    const auto list = payload("[1, 2]");
    const ArgsReader wrong("get_status", list);
    EXPECT_EQ(wrong.optional<bool>("verbose").error().message,
              "invalid args `verbose` for command `get_status`: command get_status expected an object "
              "of arguments, found sequence");
}

}  // namespace
}  // namespace vostrel
