#include "agents/terms/terms_acceptance.hpp"

#include <fmt/format.h>

#include "agents/terms/acceptance_record.hpp"
#include "agents/terms/terms_document.hpp"
#include "core/log.hpp"

namespace vostrel::terms {
namespace {

constexpr std::string_view kTarget = "terms";

std::int64_t unix_ms(std::chrono::system_clock::time_point at) {
    return std::chrono::floor<std::chrono::milliseconds>(at).time_since_epoch().count();
}

void record_acceptance(const TermsContext& context) {
    const auto line =
        acceptance_record_line(context.clock(), TERMS_VERSION, terms_digest(), context.app_version);
    const auto file = context.data_dir / acceptance_record_file_name;
    if (auto appended = append_record_line(file, line); !appended) {
        log::warn(kTarget, "terms acceptance not logged to {}: {}", file.string(), appended.error().message);
    }
}

}  // namespace

TermsStatus terms_status(const settings::Settings& settings) {
    return TermsStatus{
        .version = std::string(TERMS_VERSION),
        .text = std::string(TERMS_TEXT),
        .accepted = settings.terms_accepted_version == TERMS_VERSION,
        .accepted_version = settings.terms_accepted_version,
        .accepted_at_ms = settings.terms_accepted_at_ms,
    };
}

TermsStatus terms_status(settings::SettingsCell& settings) {
    return terms_status(*settings::lock_settings(settings));
}

Result<TermsStatus> accept_terms(const TermsContext& context, std::string_view version) {
    if (version != TERMS_VERSION) {
        return fail(fmt::format("the terms changed (now version {}); restart the app and read the new text",
                                TERMS_VERSION));
    }
    const std::int64_t accepted_at_ms = unix_ms(context.clock());
    TermsStatus status;
    {
        auto guard = settings::lock_settings(context.settings);
        guard->terms_accepted_version = std::string(TERMS_VERSION);
        guard->terms_accepted_at_ms = accepted_at_ms;
        if (auto saved = settings::save_settings(*guard, context.data_dir); !saved) {
            return std::unexpected(saved.error());
        }
        status = terms_status(*guard);
    }
    record_acceptance(context);
    log::info(kTarget, "terms version {} accepted", TERMS_VERSION);
    return status;
}

}  // namespace vostrel::terms
