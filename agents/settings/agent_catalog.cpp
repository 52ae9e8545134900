#include "agents/settings/agent_catalog.hpp"

#include <string>

#include "core/json_value.hpp"

namespace vostrel::settings {
namespace {

constexpr ToolInfo lead_tools[] = {
    {"technicals", "Chart analysis", "Fetch D1/H4/H1 technicals for any symbol from MetaTrader"},
    {"quotes", "Live quotes", "Fetch a symbol's bid/ask and contract details"},
    {"news", "News feed", "Read analyzed news for a symbol"},
    {"history_search", "History search", "Keyword search over past briefs and news"},
    {"memory", "Long-term memory", "Recall similar past situations by meaning, with what happened next"},
    {"backtest", "Backtest evidence",
     "Replay the desk's technical setup on a symbol's price history to check its track record "
     "(Tools → Backtester)"},
    {"propose_open", "Propose new trades", "Create open-trade proposals (sized by the executor)"},
    {"propose_close", "Propose closes", "Create close proposals for open positions"},
    {"propose_modify", "Propose stop/target changes", "Create stop-loss / take-profit change proposals"},
    {"decide_ideas", "Approve or reject pending ideas",
     "Reject pending trade ideas it would not place (the trend desk's, your rules', its own) and back "
     "the ones it would; a backed idea is placed only by auto mode, after all its checks"},
    {"price_watch", "Price watches",
     "Name a price level it is waiting for; the app checks every minute and asks it again the moment "
     "the level trades"},
    {"ask_deep_dive", "Ask the deep-dive analyst", "Delegate a full note on a symbol (takes 1-3 minutes)"},
    {"ask_research", "Ask the research analyst", "Delegate a live web research question"},
    {"ask_news", "Ask the news analyst", "Have the latest headlines fetched and rated before answering"},
};

constexpr ToolInfo researcher_tools[] = {
    {"web_search", "Web search",
     "Search and read the web (Claude/Codex). Off = the brief uses your news feeds only"},
};

constexpr ToolInfo strategist_tools[] = {
    {"memory", "Long-term memory", "Recall similar past setups per symbol and what happened next"},
    {"lessons", "Review lessons", "Apply lessons from past weekly reviews"},
    {"news_feed", "Your news feeds", "Use analyzed items from your feeds"},
};

constexpr ToolInfo news_analyst_tools[] = {
    {"reactions", "Price reactions", "Record prices after analysis to measure the real market reaction"},
};

constexpr ToolInfo deep_dive_tools[] = {
    {"web_search", "Web search", "Research the symbol on the web"},
    {"memory", "Long-term memory", "Recall the symbol's past views and outcomes"},
    {"news_feed", "Your news feeds", "Use analyzed items about the symbol"},
};

constexpr ToolInfo reviewer_tools[] = {
    {"trading_log", "Trading log", "Read the week's orders and their results"},
};

constexpr LimitInfo lead_limits[] = {
    {"max_rounds", "Data rounds", "How many times it may fetch more data before answering", 1, 3, 3},
    {"max_delegations", "Delegations per answer",
     "How many tasks it may hand to other agents for one answer (0 = never)", 0, 4, 2},
};

constexpr LimitInfo researcher_limits[] = {
    {"max_searches", "Web searches",
     "Search budget per run (the Claude API and the Claude CLI; Codex manages its own)", 1, 20, 10},
};

constexpr std::string_view indicator_panel_text =
    "Each timeframe in the technicals carries an indicator panel (each indicator's latest reading and "
    "vote) and its consensus. Use it as supporting evidence: agreement across different kinds of "
    "indicators (trend, momentum, structure, volume) raises conviction, a split panel lowers it. Do not "
    "simply count votes, as similar indicators repeat each other; quote the 2 or 3 readings that "
    "matter most.";

constexpr SkillInfo lead_skills[] = {
    {"selective", "Selective proposals",
     "Propose trades only when there is a clear, well-defined setup. Proposing nothing is often right."},
    {"stops_from_data", "Stops from ATR and levels",
     "Base stop distances on ATR or levels from the data, using the symbol's digits; on 5-digit FX, "
     "10 points = 1 pip."},
    {"exposure_events", "Exposure and event awareness",
     "Respect open positions and exposure, today's loss state, news blackouts and trading sessions; "
     "avoid new positions shortly before high-impact events."},
    {"protect_profits", "Protect profits",
     "For stop/target changes prefer tightening or moving to breakeven; only widen a stop with a clear "
     "reason."},
    {"position_review", "Position review routine",
     "When asked to review a position, fetch its technicals if they are not in the context, then "
     "propose exactly one of: modify (a better stop or target), close (the trade should end now), or "
     "nothing (hold, and say why)."},
    {"honesty", "Honest about uncertainty",
     "Never promise profits. Be honest about uncertainty and about your track record."},
    {"delegate", "Delegate when it helps",
     "Delegate only when the context and your own data requests are not enough: the deep-dive analyst "
     "for an in-depth view on a symbol the trader is now considering, the research analyst for fresh "
     "facts from the web (a central-bank decision, an earnings result, a breaking event), or the news "
     "analyst when the latest headlines may have changed the picture. In your reply, say what your "
     "colleagues found."},
    {"plain_replies", "Plain, short replies",
     "Keep replies plain and concise; markdown is fine. Proposals appear as cards with Approve/Reject "
     "buttons, so mention them briefly, not repeating every number."},
    {"evidence", "Check the evidence",
     "Before you propose a new trade, weigh the indicator panel of each timeframe and its consensus, "
     "and the symbol's backtest evidence; when there is none, request a backtest first. A negative "
     "expectancy, above all out of sample, lowers your confidence or means no proposal at all; say so "
     "in one line. The evidence supports your judgement: it replaces neither the fundamentals nor the "
     "risk rules, which always come first."},
};

constexpr SkillInfo researcher_skills[] = {
    {"overnight", "Overnight moves", "Overnight and Asia-session moves and their stated causes."},
    {"central_banks", "Central banks and rate pricing",
     "Per currency: the central bank, its policy rate, latest decision and guidance, the "
     "market-implied path (futures/OIS pricing of next moves), latest inflation and growth/labour data "
     "vs. expectations."},
    {"differentials", "Rate differentials",
     "Policy divergence and rate/yield differentials (2-year and 10-year spreads where relevant)."},
    {"positioning", "Positioning and sentiment",
     "Positioning and sentiment: latest CFTC Commitments of Traders for the currencies, risk appetite "
     "(VIX, equity indices), safe-haven flows."},
    {"commodities", "Commodities",
     "Commodities that drive these instruments (oil for CAD/NOK, gold, copper for AUD)."},
    {"equities", "Stocks and indices",
     "For stocks or indices: earnings dates and results versus estimates, guidance, sector news, "
     "valuation."},
    {"calendar", "Economic calendar",
     "Today's and this week's economic calendar: time in UTC, consensus, previous."},
    {"geopolitics", "Geopolitics", "Geopolitical or political news with market impact."},
};

constexpr SkillInfo strategist_skills[] = {
    {"top_down", "Top-down method",
     "Top-down method: themes, then the macro and central-bank view per currency, cross-asset context, "
     "a per-instrument view combining fundamentals (policy divergence, data, positioning) with "
     "technicals (trend, momentum, structure, levels, volatility), scenarios with probabilities, trade "
     "idea."},
    {"calibrated", "Calibrated probabilities",
     "Probabilities are calibrated and honest: most lie in 40-65%, since markets are noisy. A symbol's "
     "scenario probabilities sum to 100."},
    {"selective_ideas", "Selective trade ideas",
     "Prefer \"none\" as the trade direction when there is no edge, when reward/risk is below 1.5, or "
     "ahead of a high-impact event."},
    {"conviction", "Conviction from agreement",
     "conviction reflects agreement of fundamentals and technicals: 0 when they conflict."},
    {"correlation", "Correlation awareness",
     "Correlated instruments (|r| >= 0.7) are one bet: say so in risk_notes."},
    {"bias_session", "Session bias",
     "The bias is a view for today's session, not an order to trade; confidence is low when the "
     "technicals and fundamentals disagree or data's missing."},
    {"plain", "Plain language",
     "One entry in `symbols` per instrument, in the order given. Plain, specific language; no hype."},
    {"indicator_panel", "Use the indicator panel", indicator_panel_text},
};

constexpr SkillInfo news_analyst_skills[] = {
    {"conservative", "Conservative importance",
     "Be conservative: routine items are of low importance; high importance is for central-bank "
     "decisions, major data surprises and big events."},
};

constexpr SkillInfo deep_dive_skills[] = {
    {"top_down", "Top-down method",
     "Work top-down: macro and policy (or company fundamentals for a stock), then positioning and "
     "sentiment, cross-asset context, technical structure on D1/H4/H1, scenarios with calibrated "
     "probabilities, and the trade idea."},
    {"selective_ideas", "Selective trade ideas",
     "A trade idea only when reward/risk is at least 1.5 and fundamentals and technicals agree; 'none' "
     "is preferable to a weak trade."},
    {"calibrated", "Calibrated probabilities",
     "Probabilities are honest: most are 40-65%; the scenarios sum to 100."},
    {"indicator_panel", "Use the indicator panel", indicator_panel_text},
    {"plain", "Plain language", "Plain, specific language."},
};

constexpr SkillInfo reviewer_skills[] = {
    {"evidence", "Evidence-based",
     "Judge the week's analysis against what prices actually did. Be specific and evidence-based; when "
     "there is too little data to conclude something, say so instead of guessing."},
    {"concrete_lessons", "Concrete lessons",
     "Lessons are concrete and reusable, for instance: \"low-confidence calls on GBP/JPY were wrong four "
     "times in five, so skip these calls.\""},
};

const std::array<RoleInfo, 6> catalogue{{
    {"lead", "Lead",
     "Runs the desk: talks with you, reads the whole book, reviews positions, runs desk scans and "
     "proposes trades for approval.",
     lead_tools, lead_limits, lead_skills},
    {"researcher", "Research analyst",
     "Researches the day's macro and news for the morning brief on the web, with dates and sources.",
     researcher_tools, researcher_limits, researcher_skills},
    {"strategist", "Strategist",
     "Writes the morning note: themes, macro table, per-symbol views, scenarios with probabilities and "
     "trade ideas.",
     strategist_tools, {}, strategist_skills},
    {"news_analyst", "News analyst",
     "Reads every new feed item and rates its relevance, importance and direction for each of your "
     "symbols.",
     news_analyst_tools, {}, news_analyst_skills},
    {"deep_dive", "Deep-dive analyst",
     "Writes an institutional-style note on one symbol: views for today, weeks and months, drivers, "
     "catalysts, scenarios and a trade idea.",
     deep_dive_tools, {}, deep_dive_skills},
    {"reviewer", "Weekly reviewer",
     "Every Saturday, reviews the week's briefs, news and trades against what prices did, and writes "
     "lessons the other agents apply.",
     reviewer_tools, {}, reviewer_skills},
}};

}  // namespace

const RoleInfo& agent_role_info(AgentRole role) { return catalogue[static_cast<std::size_t>(role)]; }

std::string_view role_key(AgentRole role) { return agent_role_info(role).key; }

Result<AgentRole> role_from_key(std::string_view key) {
    for (AgentRole role : agent_roles) {
        if (role_key(role) == key) return role;
    }
    return fail(json::message::unknown_variant(
        key, {"lead", "researcher", "strategist", "news_analyst", "deep_dive", "reviewer"}));
}

}  // namespace vostrel::settings
