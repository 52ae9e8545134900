// Reading and writing a document of about 1 MB through the typed readers,
// the value tree and both written forms.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/json_reader.hpp"
#include "core/json_schema.hpp"
#include "core/json_writer.hpp"

namespace bench_json {

struct Item {
    std::string id;
    std::string symbol;
    bool above = false;
    double price = 0.0;
    std::int64_t created_ms = 0;
    std::vector<double> levels;
    std::map<std::string, bool> flags;
};

struct Book {
    std::uint16_t port = 80;
    std::vector<Item> items;
};

}  // namespace bench_json

namespace vostrel::json {

template <>
struct Schema<bench_json::Item> {
    static constexpr std::string_view name = "Item";
    static constexpr auto fields = std::tuple{
        field("id", &bench_json::Item::id),
        field("symbol", &bench_json::Item::symbol),
        field("above", &bench_json::Item::above),
        field("price", &bench_json::Item::price),
        field("created_ms", &bench_json::Item::created_ms),
        field("levels", &bench_json::Item::levels),
        field("flags", &bench_json::Item::flags),
    };
};

template <>
struct Schema<bench_json::Book> {
    static constexpr std::string_view name = "Book";
    static constexpr auto fields = std::tuple{
        field("port", &bench_json::Book::port),
        field("items", &bench_json::Book::items),
    };
};

}  // namespace vostrel::json

namespace {

using namespace vostrel;

bench_json::Book make_book() {
    bench_json::Book book;
    for (int i = 0; book.items.size() < 4500; ++i) {
        bench_json::Item item;
        item.id = "alert-" + std::to_string(i);
        item.symbol = i % 2 ? "EURUSD" : "caf\xc3\xa9 \"quoted\"";
        item.above = i % 3 == 0;
        item.price = 1.0 + i * 0.00013;
        item.created_ms = 1'700'000'000'000 + i;
        item.levels = {item.price * 0.99, item.price * 1.01, 1e-7 * i};
        item.flags = {{"b", true}, {"a", false}};
        book.items.push_back(std::move(item));
    }
    return book;
}

const std::string& pretty_text() {
    static const std::string text = json::write_text(make_book(), json::Style::pretty);
    return text;
}

void BM_ReadTyped(benchmark::State& state) {
    const std::string& text = pretty_text();
    for (auto _ : state) {
        auto book = json::read_text<bench_json::Book>(text);
        benchmark::DoNotOptimize(book);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadTree(benchmark::State& state) {
    const std::string& text = pretty_text();
    for (auto _ : state) {
        auto tree = json::parse_json(text);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadTypedFromTree(benchmark::State& state) {
    const auto tree = *json::parse_json(pretty_text());
    for (auto _ : state) {
        auto book = json::read_tree<bench_json::Book>(tree);
        benchmark::DoNotOptimize(book);
    }
}

void BM_WriteTyped(benchmark::State& state) {
    const auto book = make_book();
    const auto style = state.range(0) ? json::Style::pretty : json::Style::compact;
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = json::write_text(book, style);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_WriteTree(benchmark::State& state) {
    const auto tree = json::to_tree(make_book());
    for (auto _ : state) {
        auto text = json::write_tree(tree, json::Style::pretty);
        benchmark::DoNotOptimize(text);
    }
}

BENCHMARK(BM_ReadTyped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTypedFromTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTyped)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTree)->Unit(benchmark::kMillisecond);

}  // namespace
