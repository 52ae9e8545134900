#include "app/asset_table.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/csp.hpp"
#include "core/crypto.hpp"
#include "core/log.hpp"
#include "core/tests/source_tree.hpp"

namespace vostrel::app {
// Generated at build time from app/tests/fixtures/assets.
const AssetTableData& fixture_assets();
}  // namespace vostrel::app

namespace vostrel::app {
namespace {

using ::testing::ElementsAre;

std::filesystem::path fixture_folder() { return vostrel::testing::source_tree_path("app/tests/fixtures/assets"); }

std::string fixture_file(std::string_view table_path) {
    std::ifstream in(fixture_folder() / table_path.substr(1), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string brotli(std::string_view plain) {
    std::string out(BrotliEncoderMaxCompressedSize(plain.size()), '\0');
    std::size_t size = out.size();
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                          reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                          reinterpret_cast<std::uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

class CapturedLog : public log::Sink {
public:
    CapturedLog() : previous_(log::install_sink(std::shared_ptr<log::Sink>(this, [](auto*) {}))) {}
    ~CapturedLog() override { log::install_sink(previous_); }

    void write(const log::Record& record) override {
        const std::lock_guard lock(mutex_);
        lines_.push_back(std::string(log::level_name(record.level)) + " " + record.message);
    }
    std::vector<std::string> lines() const {
        const std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::shared_ptr<log::Sink> previous_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

TEST(AssetTable, RequestsAreAnsweredWithTheFileOrTheIndexFallback) {
    struct Row {
        std::string_view request;
        std::string_view answered_by;
    };
    const std::vector<Row> rows = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html", "/index.html"},
        {"/brand/mark.svg", "/brand/mark.svg"},  // served although no page uses it
        {"/assets/app-T3stF1x0.js", "/assets/app-T3stF1x0.js"},
        {"/about", "/about.html"},
        {"/guide", "/guide/index.html"},
        {"/companion", "/index.html"},
        {"/assets/gone-00000000.js", "/index.html"},
        {"/Brand/mark.svg", "/index.html"},  // matched case-sensitively
    };
    const AssetTable table(fixture_assets());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.request);
        const auto found = table.find_for_request(row.request);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->path, row.answered_by);
        EXPECT_EQ(found->plain, fixture_file(row.answered_by));
        EXPECT_EQ(brotli_decompress(found->stored), found->plain);
    }
}

TEST(AssetTable, EachFallbackStepIsLogged) {
    const AssetTable table(fixture_assets());
    const CapturedLog log;
    ASSERT_TRUE(table.find_for_request("/companion"));
    EXPECT_THAT(log.lines(),
                ElementsAre("DEBUG Asset `companion` not found; fallback to companion.html",
                            "DEBUG Asset `companion` not found; fallback to companion/index.html",
                            "DEBUG Asset `companion` not found; fallback to index.html"));
}

TEST(AssetTable, UndecodableStreamCountsAsMissing) {
    const std::string index = brotli("<!doctype html>");
    const std::string page = brotli("<p>about</p>");
    const std::string cut = page.substr(0, page.size() / 2);
    const std::vector<EmbeddedAsset> assets = {
        {"/about.html", cut},
        {"/index.html", index},
        {"/trailing.html", page + "x"},
    };
    const AssetTable table(AssetTableData{assets, {}});
    EXPECT_FALSE(table.get("/about.html"));
    EXPECT_FALSE(table.get("/trailing.html"));
    EXPECT_EQ(table.find_for_request("/about.html")->path, "/index.html");
    EXPECT_EQ(table.get("/index.html")->plain, "<!doctype html>");
}

TEST(AssetTable, WithoutAnIndexDocumentTheRequestFailsAndIsLogged) {
    const std::string svg = brotli("<svg/>");
    const std::vector<EmbeddedAsset> assets = {{"/mark.svg", svg}};
    const AssetTable table(AssetTableData{assets, {}});
    const CapturedLog log;
    EXPECT_FALSE(table.find_for_request("/missing"));
    EXPECT_THAT(log.lines().back(), ::testing::StartsWith("ERROR "));
    EXPECT_FALSE(AssetTable(AssetTableData{}).find_for_request("/"));
}

TEST(AssetTable, ContentTypeComesFromLeadingBytesThenExtension) {
    const std::string png = fixture_file("/brand/card.png");
    struct Row {
        std::string_view path;
        std::string plain;
        std::string_view type;
    };
    const std::vector<Row> rows = {
        {"/index.html", "<!doctype html>", "text/html; charset=utf-8"},
        {"/assets/app.js", "export {}", "text/javascript; charset=utf-8"},
        {"/assets/app.css", "body{}", "text/css; charset=utf-8"},
        {"/brand/mark.svg", "<svg/>", "image/svg+xml"},
        {"/brand/card.png", png, "image/png"},
        {"/brand/card-image", png, "image/png"},   // no extension: the PNG signature decides
        {"/brand/odd.svg", png, "image/svg+xml"},  // SVG always by extension
        {"/notes", "plain words", "application/octet-stream"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(content_type_for(row.path, row.plain), row.type);
    }
    const AssetTable table(fixture_assets());
    EXPECT_EQ(table.get("/brand/card-image")->content_type, "image/png");
}

TEST(AssetTable, EveryScriptHasItsSha256HashSourceInTableOrder) {
    const AssetTable table(fixture_assets());
    std::vector<std::string> expected;
    for (const std::string_view script : {"/assets/app-T3stF1x0.js", "/freeze.js"}) {
        const auto digest = crypto::sha256(fixture_file(script));
        expected.push_back("'sha256-" + crypto::base64_encode(digest) + "'");
    }
    const auto sources = table.script_hash_sources();
    ASSERT_EQ(sources.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sources[i], expected[i]);
        EXPECT_EQ(sources[i].size(), 53u);
    }
}

TEST(ContentSecurityPolicy, HasTheTenDirectivesWithHashesInScriptSrcOnly) {
    const std::vector<std::string_view> hashes = {"'sha256-a'", "'sha256-b'"};
    EXPECT_EQ(content_security_policy("http://127.0.0.1:47890/ipc/", hashes),
              "default-src 'self' ipc: http://127.0.0.1:47890/ipc/; "
              "script-src 'self' 'sha256-a' 'sha256-b'; "
              "style-src 'self' 'unsafe-inline'; "
              "img-src 'self' data: blob:; "
              "font-src 'self' data:; "
              "connect-src 'self' ipc: http://127.0.0.1:47890/ipc/; "
              "object-src 'none'; "
              "base-uri 'self'; "
              "frame-src 'none'; "
              "form-action 'none'");
    EXPECT_THAT(content_security_policy("http://x/", {}), ::testing::HasSubstr("; script-src 'self'; "));
}

}  // namespace
}  // namespace vostrel::app
