#pragma once
// The web interface lives inside the program as a fixed table of brotli
// streams, made at build time from the front-end output. The page server
// answers every page request from it; nothing is read from disk.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vostrel::app {

struct EmbeddedAsset {
    std::string_view path;    // "/" + the file's path in the front-end output, "/" separated
    std::string_view brotli;  // the file as one complete brotli stream
};

// What the build generates: the files, and one hash source
// ("'sha256-<base64>'") for every script module, in table order.
struct AssetTableData {
    std::span<const EmbeddedAsset> assets;
    std::span<const std::string_view> script_hashes;
};

// The table generated from ui/dist (empty in a build without the web interface).
const AssetTableData& embedded_assets();

// The plain bytes of a brotli stream; nullopt when it does not decompress.
std::optional<std::string> brotli_decompress(std::string_view stream);

// Media type of a file, from its leading bytes where they name a known kind,
// else from its extension (SVG always by extension).
std::string content_type_for(std::string_view path, std::string_view plain);

struct FoundAsset {
    std::string path;          // the table path that answered, e.g. "/index.html"
    std::string_view stored;   // the brotli stream as kept in the table
    std::string plain;         // decompressed in full
    std::string content_type;
};

class AssetTable {
public:
    explicit AssetTable(const AssetTableData& data);

    // Exact, case-sensitive lookup of a table path. A stream that does not
    // decompress counts as missing.
    std::optional<FoundAsset> get(std::string_view path) const;

    // A page's request path (without query): the file itself, else
    // "<path>.html", "<path>/index.html" and finally "index.html". Nullopt
    // only when not even the index document is there.
    std::optional<FoundAsset> find_for_request(std::string_view request_path) const;

    // Hash sources that a document's policy adds to "script-src". Documents
    // carry no inline script, so this is the table's script list for each.
    std::span<const std::string_view> script_hash_sources() const { return script_hashes_; }

private:
    std::vector<EmbeddedAsset> assets_;  // sorted by path
    std::span<const std::string_view> script_hashes_;
};

}  // namespace vostrel::app
