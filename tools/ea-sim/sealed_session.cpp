#include "tools/ea-sim/sealed_session.hpp"

namespace vostrel::ea_sim {

namespace {

bridge::ByteView bytes_of(std::string_view text) {
    return bridge::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string text_of(const bridge::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

bridge::SessionKeys keys_of(const bridge::OpeningBlock& block) {
    // A block made by make_opening_block always carries its secret.
    return bridge::derive_session_keys(bridge::ByteView(block), *bridge::opening_secret(bridge::ByteView(block)));
}

}  // namespace

SealedSession::SealedSession() : SealedSession(bridge::make_opening_block()) {}

SealedSession::SealedSession(const bridge::OpeningBlock& block) : block_(block), keys_(keys_of(block)) {}

std::string SealedSession::opening_body(const OpeningIdentity& identity) const {
    const std::string plaintext = identity.key + "\n" + identity.login + "\n" + identity.platform + "\n" +
                                  identity.version + "\n" + identity.chart;
    std::string body(block_.begin(), block_.end());
    body += text_of(bridge::seal_frame_as(keys_, bridge::Direction::ea_to_server, 0, bytes_of(plaintext)));
    return body;
}

bool SealedSession::accepts_opening_answer(std::string_view answer) const {
    const auto opened = bridge::open_frame_as(keys_, bridge::Direction::server_to_ea, bytes_of(answer));
    return opened && opened->sequence == 0 && text_of(opened->plaintext) == "ok";
}

SealedSession::Frame SealedSession::seal_next(std::string_view plaintext) {
    const std::uint64_t sequence = ++last_sequence_;
    return {sequence, text_of(bridge::seal_frame_as(keys_, bridge::Direction::ea_to_server, sequence,
                                                    bytes_of(plaintext)))};
}

std::optional<std::string> SealedSession::open_answer(std::string_view answer, std::uint64_t sequence) const {
    const auto opened = bridge::open_frame_as(keys_, bridge::Direction::server_to_ea, bytes_of(answer));
    if (!opened || opened->sequence != sequence) return std::nullopt;
    return text_of(opened->plaintext);
}

}  // namespace vostrel::ea_sim
