#include "app/asset_table.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include <brotli/decode.h>

#include "core/log.hpp"

namespace vostrel::app {

namespace {

constexpr std::string_view kLogTarget = "assets";

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

struct Signature {
    std::string_view leading;
    std::string_view type;
};

// Kinds recognised by their first bytes, as the table's images and fonts.
constexpr std::array kSignatures{
    Signature{"\x89PNG\r\n\x1a\n", "image/png"},
    Signature{"\xff\xd8\xff", "image/jpeg"},
    Signature{"GIF87a", "image/gif"},
    Signature{"GIF89a", "image/gif"},
    Signature{"wOFF", "font/woff"},
    Signature{"wOF2", "font/woff2"},
    Signature{"%PDF-", "application/pdf"},
};

struct Extension {
    std::string_view suffix;
    std::string_view type;
};

constexpr std::array kExtensions{
    Extension{".html", "text/html; charset=utf-8"},
    Extension{".js", "text/javascript; charset=utf-8"},
    Extension{".mjs", "text/javascript; charset=utf-8"},
    Extension{".css", "text/css; charset=utf-8"},
    Extension{".json", "application/json"},
    Extension{".map", "application/json"},
    Extension{".webmanifest", "application/manifest+json"},
    Extension{".txt", "text/plain; charset=utf-8"},
    Extension{".png", "image/png"},
    Extension{".jpg", "image/jpeg"},
    Extension{".jpeg", "image/jpeg"},
    Extension{".gif", "image/gif"},
    Extension{".webp", "image/webp"},
    Extension{".ico", "image/vnd.microsoft.icon"},
    Extension{".woff", "font/woff"},
    Extension{".woff2", "font/woff2"},
    Extension{".wasm", "application/wasm"},
};

}  // namespace

std::optional<std::string> brotli_decompress(std::string_view stream) {
    const std::unique_ptr<BrotliDecoderState, DecoderDeleter> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!state) return std::nullopt;

    std::size_t available_in = stream.size();
    auto next_in = reinterpret_cast<const std::uint8_t*>(stream.data());
    std::array<std::uint8_t, 64 * 1024> chunk{};
    std::string plain;
    for (;;) {
        std::size_t available_out = chunk.size();
        std::uint8_t* next_out = chunk.data();
        const auto result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                          &available_out, &next_out, nullptr);
        plain.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
        switch (result) {
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                continue;
            case BROTLI_DECODER_RESULT_SUCCESS:
                // Bytes after the end of the stream mean it is not one complete stream.
                if (available_in != 0) return std::nullopt;
                return plain;
            default:  // corrupt, or cut short
                return std::nullopt;
        }
    }
}

std::string content_type_for(std::string_view path, std::string_view plain) {
    if (path.ends_with(".svg")) return "image/svg+xml";
    for (const auto& signature : kSignatures) {
        if (plain.starts_with(signature.leading)) return std::string(signature.type);
    }
    if (plain.size() >= 12 && plain.starts_with("RIFF") && plain.substr(8, 4) == "WEBP") {
        return "image/webp";
    }
    for (const auto& extension : kExtensions) {
        if (path.ends_with(extension.suffix)) return std::string(extension.type);
    }
    return "application/octet-stream";
}

AssetTable::AssetTable(const AssetTableData& data)
    : assets_(data.assets.begin(), data.assets.end()), script_hashes_(data.script_hashes) {
    std::ranges::sort(assets_, {}, &EmbeddedAsset::path);
}

std::optional<FoundAsset> AssetTable::get(std::string_view path) const {
    const auto it = std::ranges::lower_bound(assets_, path, {}, &EmbeddedAsset::path);
    if (it == assets_.end() || it->path != path) return std::nullopt;
    auto plain = brotli_decompress(it->brotli);
    if (!plain) return std::nullopt;
    std::string content_type = content_type_for(path, *plain);
    return FoundAsset{std::string(path), it->brotli, std::move(*plain), std::move(content_type)};
}

std::optional<FoundAsset> AssetTable::find_for_request(std::string_view request_path) const {
    std::string_view path = request_path;
    if (path.starts_with('/')) path.remove_prefix(1);
    if (path.empty()) path = "index.html";
    const std::string name(path);

    if (auto found = get("/" + name)) return found;
    log::debug(kLogTarget, "Asset `{}` not found; fallback to {}.html", name, name);
    if (auto found = get("/" + name + ".html")) return found;
    log::debug(kLogTarget, "Asset `{}` not found; fallback to {}/index.html", name, name);
    if (auto found = get("/" + name + "/index.html")) return found;
    log::debug(kLogTarget, "Asset `{}` not found; fallback to index.html", name);
    if (auto found = get("/index.html")) return found;
    log::error(kLogTarget, "asset `{}` not found, and the table has no index.html", name);
    return std::nullopt;
}

}  // namespace vostrel::app
