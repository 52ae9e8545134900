// The stored form of the reset notice.

#include "agents/settings/settings_reset.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vostrel::settings {
namespace {

TEST(SettingsReset, IsStoredAsOneCompactObjectInDeclarationOrder) {
    SettingsReset reset{1767323045000, "/data/settings.corrupt-20260102-030405.json",
                        "trailing comma at line 3 column 1", 4, true, false, false};
    const std::string text = settings_reset_text(reset);
    EXPECT_EQ(text,
              R"({"at_ms":1767323045000,"kept":"/data/settings.corrupt-20260102-030405.json",)"
              R"("error":"trailing comma at line 3 column 1","recovered":4,"bridge_key_changed":true,)"
              R"("halted":false,"shown":false})");
    EXPECT_EQ(settings_reset_from_text(text).value(), reset);

    reset.kept.reset();
    EXPECT_NE(settings_reset_text(reset).find(R"("kept":null,)"), std::string::npos);
}

TEST(SettingsReset, ReadsBackWithoutKeptOrShownAndRefusesAnythingElse) {
    const auto read = settings_reset_from_text(
        R"({"at_ms":5,"error":"x","recovered":0,"bridge_key_changed":false,"halted":true})");
    ASSERT_TRUE(read.has_value()) << read.error().message;
    EXPECT_EQ(*read, (SettingsReset{5, std::nullopt, "x", 0, false, true, false}));

    const std::vector<std::string> refused = {
        "", "null", "\"x\"", R"({"at_ms":5,"error":"x","recovered":0,"bridge_key_changed":false})",
        R"({"at_ms":5,"error":"x","recovered":-1,"bridge_key_changed":false,"halted":true})",
    };
    for (const auto& text : refused) EXPECT_FALSE(settings_reset_from_text(text).has_value()) << text;
}

}  // namespace
}  // namespace vostrel::settings
