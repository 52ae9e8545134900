#include "tools/ea-sim/ea_client.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "engine/bridge/protocol_constants.hpp"
#include "tools/ea-sim/greeting_request.hpp"

namespace vostrel::ea_sim {

namespace {

std::string status_text(const HttpAnswer& answer) {
    if (answer.body.empty() || answer.body.size() > 300) return fmt::format("{}", answer.status);
    return fmt::format("{} \"{}\"", answer.status, answer.body);
}

}  // namespace

EaClient::EaClient(EaSettings settings, Terminal& terminal, BridgeTransport& transport,
                   std::vector<TimedEvent> events, std::int64_t start_ms, Report report)
    : settings_(std::move(settings)),
      terminal_(terminal),
      transport_(transport),
      events_(std::move(events)),
      start_ms_(start_ms),
      report_(std::move(report)),
      repeats_left_(settings_.repeat_frames) {
    std::stable_sort(events_.begin(), events_.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.after_ms < b.after_ms; });
}

void EaClient::step(std::int64_t now_ms) {
    apply_events(now_ms);
    for (const auto& text : terminal_.advance(now_ms)) report_(text);
    if (!polling_) return;
    if (settings_.outdated) {
        poll_outdated();
        return;
    }
    if (!session_ && !open_session()) return;
    for (auto& line : terminal_.due_ticks(now_ms)) outbox_.push_back({now_ms, std::move(line)});
    if (!flush_outbox(now_ms)) return;
    poll(now_ms);
}

void EaClient::apply_events(std::int64_t now_ms) {
    while (next_event_ < events_.size() && start_ms_ + events_[next_event_].after_ms <= now_ms) {
        const TimedEvent& event = events_[next_event_++];
        switch (event.kind) {
            case TimedEvent::Kind::StopPolling:
                polling_ = false;
                report_("polling stopped");
                break;
            case TimedEvent::Kind::ResumePolling:
                polling_ = true;
                report_("polling resumed");
                break;
            case TimedEvent::Kind::Login:
                // The terminal logs into another account: the Expert Advisor
                // starts over, and what it had not handed in is gone.
                settings_.login = event.login;
                terminal_.switch_login(event.login);
                session_.reset();
                outbox_.clear();
                report_(fmt::format("terminal logged into account {}", event.login));
                break;
            case TimedEvent::Kind::Move: report_(terminal_.move_price(event.symbol, event.delta, now_ms)); break;
        }
    }
}

bool EaClient::open_session() {
    const GreetingParams greeting{settings_.key, settings_.login, settings_.server, settings_.platform,
                                  settings_.chart, settings_.empty_key};
    const auto hello = transport_.get(hello_target(greeting));
    if (!hello) {
        report_(hello.error().message);
        return false;
    }
    if (hello->status != 200) {
        report_(fmt::format("greeting refused: {}", status_text(*hello)));
        return false;
    }

    SealedSession session;
    const OpeningIdentity identity{settings_.key, settings_.login, settings_.platform, settings_.version,
                                   settings_.chart};
    const auto opened = transport_.post("/open", session.opening_body(identity));
    if (!opened) {
        report_(opened.error().message);
        return false;
    }
    if (opened->status != 200) {
        report_(fmt::format("session opening refused: {}", status_text(*opened)));
        return false;
    }
    if (!session.accepts_opening_answer(opened->body)) {
        report_("the answer to the session opening did not open with the session's keys");
        return false;
    }
    session_ = std::move(session);
    report_(fmt::format("session open for account {}", settings_.login));
    return true;
}

void EaClient::poll_outdated() {
    const auto answer = transport_.get(outdated_poll_target(settings_.login, settings_.chart, settings_.platform));
    if (!answer) {
        report_(answer.error().message);
        return;
    }
    report_(fmt::format("outdated poll answered {}", status_text(*answer)));
}

bool EaClient::flush_outbox(std::int64_t now_ms) {
    // Replies go out in the order they were made; a held one holds back
    // nothing but itself.
    for (auto it = outbox_.begin(); it != outbox_.end();) {
        if (it->due_ms > now_ms) {
            ++it;
            continue;
        }
        const auto answer = exchange(std::string(1, bridge::protocol::kReplyByte) + it->line);
        if (!answer) return session_.has_value();
        it = outbox_.erase(it);
    }
    return true;
}

void EaClient::poll(std::int64_t now_ms) {
    const auto answer = exchange(std::string(1, bridge::protocol::kPollByte));
    if (!answer || answer->empty()) return;
    CommandResult result = terminal_.execute(*answer, now_ms);
    if (!result.reply) {
        report_(result.description);
        return;
    }
    switch (result.delivery.kind) {
        case Delivery::Kind::Now:
            report_(fmt::format("ran {}", result.description));
            outbox_.push_back({now_ms, std::move(*result.reply)});
            flush_outbox(now_ms);
            break;
        case Delivery::Kind::Held:
            report_(fmt::format("ran {}; holding the reply for {} s", result.description,
                                (result.delivery.send_at_ms - now_ms) / 1000));
            outbox_.push_back({result.delivery.send_at_ms, std::move(*result.reply)});
            break;
        case Delivery::Kind::Dropped:
            report_(fmt::format("ran {}; dropping the reply", result.description));
            break;
    }
}

std::optional<std::string> EaClient::exchange(std::string_view plaintext) {
    const SealedSession::Frame frame = session_->seal_next(plaintext);
    const auto answer = transport_.post("/x", frame.bytes);
    if (repeats_left_ > 0) {
        // The same bytes once more: the server must refuse the used sequence number.
        --repeats_left_;
        const auto repeated = transport_.post("/x", frame.bytes);
        report_(repeated ? fmt::format("repeated frame {} answered {}", frame.sequence, status_text(*repeated))
                         : repeated.error().message);
    }
    if (!answer) {
        report_(answer.error().message);
        return std::nullopt;
    }
    switch (answer->status) {
        case 200: {
            auto plaintext_answer = session_->open_answer(answer->body, frame.sequence);
            if (!plaintext_answer) report_("an answer on /x did not open with the session's keys");
            return plaintext_answer;
        }
        case 401:
            report_("the bridge no longer knows the session: greeting again");
            session_.reset();
            return std::nullopt;
        default:
            report_(fmt::format("frame {} answered {}", frame.sequence, status_text(*answer)));
            return std::nullopt;
    }
}

}  // namespace vostrel::ea_sim
