// Turns the front-end build output into a C++ source: every file as one brotli
// stream keyed by its path ("/assets/app.js"), plus a content security policy
// hash source for every script. The program serves the web interface from it.
//
//   vostrel_embed_assets --output FILE --function NAME [--input DIR]
//
// Without --input the table is empty (a build without the web interface).
// The output is rewritten only when its text changes, so an unchanged front
// end does not recompile the program.

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Options {
    std::optional<fs::path> input;
    fs::path output;
    std::string function;
};

struct Asset {
    std::string key;  // "/" + path relative to the input folder
    std::string plain;
    std::string compressed;
};

[[noreturn]] void die(const std::string& sentence) {
    throw std::runtime_error(sentence);
}

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) die("Option " + std::string(arg) + " needs a value.");
        const std::string value = argv[++i];
        if (arg == "--input") {
            options.input = value;
        } else if (arg == "--output") {
            options.output = value;
        } else if (arg == "--function") {
            options.function = value;
        } else {
            die("Unknown option " + std::string(arg) + ".");
        }
    }
    if (options.output.empty() || options.function.empty()) {
        die("usage: vostrel_embed_assets --output FILE --function NAME [--input DIR]");
    }
    return options;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) die("Cannot read " + path.string() + ".");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool is_text_kind(std::string_view key) {
    for (std::string_view ext : {".html", ".js", ".mjs", ".css", ".svg", ".json", ".txt", ".map"}) {
        if (key.ends_with(ext)) return true;
    }
    return false;
}

bool is_script(std::string_view key) {
    return key.ends_with(".js") || key.ends_with(".mjs");
}

std::string compress(const Asset& asset) {
    std::string out(BrotliEncoderMaxCompressedSize(asset.plain.size()), '\0');
    if (out.empty()) die(asset.key + " is too large to compress.");
    std::size_t size = out.size();
    const BrotliEncoderMode mode = is_text_kind(asset.key) ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC;
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, mode, asset.plain.size(),
                               reinterpret_cast<const std::uint8_t*>(asset.plain.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data()))) {
        die("Brotli could not compress " + asset.key + ".");
    }
    out.resize(size);

    // The program trusts every stored stream; prove the round trip here.
    std::string back(asset.plain.size(), '\0');
    std::size_t back_size = back.size();
    const auto result = BrotliDecoderDecompress(
        out.size(), reinterpret_cast<const std::uint8_t*>(out.data()), &back_size,
        reinterpret_cast<std::uint8_t*>(back.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || back_size != asset.plain.size() ||
        back != asset.plain) {
        die("The brotli stream of " + asset.key + " does not decompress to its file.");
    }
    return out;
}

std::string script_hash_source(std::string_view plain) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(plain.data()),
                       plain.size());
    constexpr int variant = sodium_base64_VARIANT_ORIGINAL;
    std::string base64(sodium_base64_ENCODED_LEN(digest.size(), variant), '\0');
    sodium_bin2base64(base64.data(), base64.size(), digest.data(), digest.size(), variant);
    base64.resize(base64.find('\0'));
    return "'sha256-" + base64 + "'";
}

std::vector<Asset> collect(const fs::path& folder) {
    if (!fs::is_directory(folder)) die("The front-end output folder " + folder.string() + " does not exist.");
    std::vector<Asset> assets;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        Asset asset;
        asset.key = "/" + entry.path().lexically_relative(folder).generic_string();
        asset.plain = read_file(entry.path());
        assets.push_back(std::move(asset));
    }
    std::ranges::sort(assets, {}, &Asset::key);
    for (auto& asset : assets) asset.compressed = compress(asset);
    return assets;
}

// A C++ string literal of any bytes. Octal escapes always take three digits,
// so a digit that follows one is never read as part of it.
std::string literal(std::string_view bytes) {
    std::string out = "\"";
    std::size_t line = 0;
    for (const unsigned char c : bytes) {
        if (line >= 100) {
            out += "\"\n    \"";
            line = 0;
        }
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
            out += static_cast<char>(c);
            line += 1;
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
            line += 4;
        }
    }
    out += '"';
    return out;
}

std::string generate(const std::vector<Asset>& assets, const std::string& function) {
    std::ostringstream out;
    out << "// Generated by vostrel_embed_assets from the front-end build output. Do not edit.\n"
        << "#include \"app/asset_table.hpp\"\n\n"
        << "namespace vostrel::app {\n"
        << "namespace {\n\n";
    for (std::size_t i = 0; i < assets.size(); ++i) {
        out << "// " << assets[i].key << ": " << assets[i].plain.size() << " bytes, "
            << assets[i].compressed.size() << " stored\n"
            << "constexpr char kStream" << i << "[] =\n    " << literal(assets[i].compressed)
            << ";\n\n";
    }
    std::vector<std::string> hashes;
    for (const auto& asset : assets) {
        if (is_script(asset.key)) hashes.push_back(script_hash_source(asset.plain));
    }
    if (!assets.empty()) {
        out << "constexpr EmbeddedAsset kAssets[] = {\n";
        for (std::size_t i = 0; i < assets.size(); ++i) {
            out << "    {" << literal(assets[i].key) << ", std::string_view(kStream" << i
                << ", sizeof kStream" << i << " - 1)},\n";
        }
        out << "};\n\n";
    }
    if (!hashes.empty()) {
        out << "constexpr std::string_view kScriptHashes[] = {\n";
        for (const auto& hash : hashes) out << "    " << literal(hash) << ",\n";
        out << "};\n\n";
    }
    out << "}  // namespace\n\n"
        << "const AssetTableData& " << function << "() {\n"
        << "    static constexpr AssetTableData table{"
        << (assets.empty() ? "{}" : "kAssets") << ", " << (hashes.empty() ? "{}" : "kScriptHashes")
        << "};\n"
        << "    return table;\n"
        << "}\n\n"
        << "}  // namespace vostrel::app\n";
    return out.str();
}

void write_if_changed(const fs::path& path, const std::string& text) {
    if (fs::exists(path) && read_file(path) == text) return;
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) die("Cannot write " + temporary.string() + ".");
    }
    fs::rename(temporary, path);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (sodium_init() < 0) die("libsodium could not start.");
        const Options options = parse_options(argc, argv);
        const std::vector<Asset> assets = options.input ? collect(*options.input) : std::vector<Asset>{};
        write_if_changed(options.output, generate(assets, options.function));
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "vostrel_embed_assets: " << e.what() << '\n';
        return 1;
    }
}
