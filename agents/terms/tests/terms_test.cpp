// The terms document, the record line's form, the gate, and accept_terms over
// a real data folder: what is stored, what is appended, what a wrong version,
// a failed settings save and an unwritable record do.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "agents/settings/settings.hpp"
#include "agents/terms/acceptance_record.hpp"
#include "agents/terms/terms_acceptance.hpp"
#include "agents/terms/terms_document.hpp"
#include "agents/terms/terms_gate.hpp"
#include "core/durable_file.hpp"
#include "core/log.hpp"
#include "core/tests/log_capture.hpp"
#include "core/tests/temp_folder.hpp"

namespace vostrel::terms {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using Instant = std::chrono::sys_time<std::chrono::nanoseconds>;

Instant at_ns(std::int64_t ns) { return Instant(std::chrono::nanoseconds(ns)); }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

TEST(TermsDocument, HasTitleVersionSixteenNumberedSectionsAndClosingSummary) {
    const std::string text(TERMS_TEXT);
    const auto lines = lines_of(text);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.front().starts_with("# ")) << lines.front();
    EXPECT_NE(text.find("\nVersion " + std::string(TERMS_VERSION) + "\n"), std::string::npos);

    std::vector<std::string> sections;
    for (const auto& line : lines) {
        if (line.starts_with("## ")) sections.push_back(line.substr(3));
    }
    ASSERT_EQ(sections.size(), 17u);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_TRUE(sections[i].starts_with(std::to_string(i + 1) + ". ")) << sections[i];
    }
    EXPECT_THAT(sections.back(), HasSubstr("plain language"));
    EXPECT_GT(text.size(), 15'000u);
    EXPECT_LT(text.size(), 30'000u);
}

TEST(TermsDocument, DigestIsLowercaseHexAndChangesWithAnySingleByte) {
    const std::string digest = terms_digest();
    EXPECT_EQ(digest.size(), 64u);
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);

    const std::string text(TERMS_TEXT);
    for (std::size_t at : {std::size_t{0}, text.size() / 2, text.size() - 1}) {
        std::string changed = text;
        changed[at] = static_cast<char>(changed[at] ^ 0x01);
        EXPECT_NE(terms_digest(changed), digest) << "byte " << at;
    }
}

TEST(AcceptanceRecord, TimesAreUtcWithZeroOffsetAndShortestExactFraction) {
    struct Row {
        std::int64_t ns;
        std::string text;
    };
    const std::vector<Row> rows = {
        {0, "1970-01-01T00:00:00+00:00"},
        {1'700'000'000'000'000'000, "2023-11-14T22:13:20+00:00"},
        {1'700'000'000'123'000'000, "2023-11-14T22:13:20.123+00:00"},
        {1'700'000'000'120'000'000, "2023-11-14T22:13:20.120+00:00"},
        {1'700'000'000'000'001'000, "2023-11-14T22:13:20.000001+00:00"},
        {1'700'000'000'123'456'000, "2023-11-14T22:13:20.123456+00:00"},
        {1'700'000'000'000'000'001, "2023-11-14T22:13:20.000000001+00:00"},
        {1'709'251'199'999'000'000, "2024-02-29T23:59:59.999+00:00"},
        {-1'000'000, "1969-12-31T23:59:59.999+00:00"},
    };
    for (const auto& row : rows) EXPECT_EQ(rfc3339_utc(at_ns(row.ns)), row.text) << row.ns;
}

TEST(AcceptanceRecord, LineHasTheFixedForm) {
    EXPECT_EQ(acceptance_record_line(at_ns(1'700'000'000'250'000'000), "2026-11-11", "ab12", "1.2.3"),
              "2023-11-14T22:13:20.250+00:00 accepted terms version 2026-11-11 sha256 ab12 app 1.2.3\n");
}

class TermsAcceptance : public ::testing::Test {
protected:
    // Each reading of the clock takes the next instant, so the stored time
    // and the record's time can be told apart.
    TermsContext context() {
        return TermsContext{cell_, folder_.path(), "9.8.7", [this] {
                                std::lock_guard lock(clock_mutex_);
                                const Instant now = next_;
                                next_ += 1500us;
                                return std::chrono::time_point_cast<std::chrono::system_clock::duration>(now);
                            }};
    }

    std::filesystem::path record_path() const { return folder_.path() / "terms-acceptances.log"; }

    settings::Settings saved_settings() const {
        auto text = file::read_file(folder_.path() / "settings.json");
        EXPECT_TRUE(text.has_value()) << text.error().message;
        auto read = settings::settings_from_text(text.value_or(""));
        EXPECT_TRUE(read.has_value()) << read.error().message;
        return read.value_or(settings::Settings{});
    }

    std::string expected_line(std::int64_t ns) const {
        return acceptance_record_line(at_ns(ns), "2026-11-11", terms_digest(TERMS_TEXT), "9.8.7");
    }

    testing::TempFolder folder_;
    settings::SettingsCell cell_ = settings::make_settings_cell(settings::default_settings());
    testing::ScopedLogCapture log_;
    std::mutex clock_mutex_;
    Instant next_ = at_ns(1'800'000'000'000'000'000);
};

TEST_F(TermsAcceptance, FreshInstallationIsNotAccepted) {
    const TermsStatus status = terms_status(cell_);
    EXPECT_EQ(status, (TermsStatus{"2026-11-11", std::string(TERMS_TEXT), false, "", 0}));
    EXPECT_FALSE(terms_accepted(cell_));
}

TEST_F(TermsAcceptance, AnOlderStoredVersionReadsNotAcceptedAndIsShownUnchanged) {
    {
        auto guard = settings::lock_settings(cell_);
        guard->terms_accepted_version = "2025-03-01";
        guard->terms_accepted_at_ms = 1'740'000'000'000;
    }
    const TermsStatus status = terms_status(cell_);
    EXPECT_FALSE(status.accepted);
    EXPECT_EQ(status.accepted_version, "2025-03-01");
    EXPECT_EQ(status.accepted_at_ms, 1'740'000'000'000);
    EXPECT_FALSE(terms_accepted(cell_));
}

TEST_F(TermsAcceptance, AcceptingStoresBothKeysAppendsOneLineAndAnswersTheStatus) {
    auto accepted = accept_terms(context(), "2026-11-11");
    ASSERT_TRUE(accepted.has_value()) << accepted.error().message;

    EXPECT_EQ(*accepted, (TermsStatus{"2026-11-11", std::string(TERMS_TEXT), true, "2026-11-11",
                                      1'800'000'000'000}));
    EXPECT_TRUE(terms_accepted(cell_));
    EXPECT_EQ(terms_status(cell_), *accepted);

    const settings::Settings saved = saved_settings();
    EXPECT_EQ(saved.terms_accepted_version, "2026-11-11");
    EXPECT_EQ(saved.terms_accepted_at_ms, 1'800'000'000'000);

    // The record carries the second reading of the clock.
    EXPECT_EQ(file::read_file(record_path()).value_or(""), expected_line(1'800'000'000'001'500'000));
    EXPECT_THAT(log_->messages(log::Level::info), ::testing::Contains("terms version 2026-11-11 accepted"));
    EXPECT_TRUE(log_->messages(log::Level::warn).empty());
}

TEST_F(TermsAcceptance, AcceptingTwiceAppendsTwoLinesAndMovesTheTimeOn) {
    ASSERT_TRUE(accept_terms(context(), "2026-11-11").has_value());
    auto second = accept_terms(context(), "2026-11-11");
    ASSERT_TRUE(second.has_value());

    EXPECT_EQ(second->accepted_at_ms, 1'800'000'000'003);
    EXPECT_EQ(saved_settings().terms_accepted_at_ms, 1'800'000'000'003);
    EXPECT_EQ(file::read_file(record_path()).value_or(""),
              expected_line(1'800'000'000'001'500'000) + expected_line(1'800'000'000'004'500'000));
}

TEST_F(TermsAcceptance, AnyOtherVersionIsRefusedAndChangesNothing) {
    {
        auto guard = settings::lock_settings(cell_);
        guard->terms_accepted_version = "2025-03-01";
        guard->terms_accepted_at_ms = 5;
    }
    const settings::Settings before = *settings::lock_settings(cell_);
    for (const std::string version : {"2025-03-01", "2026-11-10", "2026-11-11 ", " 2026-11-11", "", "2026-11-1"}) {
        auto refused = accept_terms(context(), version);
        ASSERT_FALSE(refused.has_value()) << '"' << version << '"';
        EXPECT_EQ(refused.error().message,
                  "the terms changed (now version 2026-11-11); restart the app and read the new text");
    }
    EXPECT_EQ(*settings::lock_settings(cell_), before);
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "settings.json"));
    EXPECT_FALSE(std::filesystem::exists(record_path()));
}

TEST_F(TermsAcceptance, AnUnwritableRecordIsOnlyWarnedAbout) {
    std::filesystem::create_directory(record_path());  // cannot be opened for writing, even by root

    auto accepted = accept_terms(context(), "2026-11-11");
    ASSERT_TRUE(accepted.has_value()) << accepted.error().message;
    EXPECT_TRUE(accepted->accepted);
    EXPECT_EQ(saved_settings().terms_accepted_version, "2026-11-11");
    EXPECT_EQ(saved_settings().terms_accepted_at_ms, 1'800'000'000'000);
    EXPECT_THAT(log_->messages(log::Level::warn),
                ::testing::ElementsAre("terms acceptance not logged to " + record_path().string() +
                                       ": Is a directory (os error 21)"));
}

TEST_F(TermsAcceptance, AFailedSettingsSaveAnswersItsErrorButOpensTheGateForThisRun) {
    std::filesystem::create_directory(folder_.path() / "settings.json");  // nothing can replace it

    auto accepted = accept_terms(context(), "2026-11-11");
    ASSERT_FALSE(accepted.has_value());
    EXPECT_THAT(accepted.error().message, HasSubstr("(os error"));
    EXPECT_TRUE(terms_accepted(cell_));
    EXPECT_EQ(settings::lock_settings(cell_)->terms_accepted_at_ms, 1'800'000'000'000);
    EXPECT_FALSE(std::filesystem::exists(record_path()));
    EXPECT_TRUE(log_->messages(log::Level::info).empty());
}

}  // namespace
}  // namespace vostrel::terms
