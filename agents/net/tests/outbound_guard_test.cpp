#include "agents/net/outbound_guard.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "agents/net/guarded_resolver.hpp"
#include "agents/net/service_urls.hpp"

namespace vostrel::net {
namespace {

const std::string spaces(refusal::contains_spaces);
const std::string scheme(refusal::wrong_scheme);
const std::string credentials(refusal::has_credentials);
const std::string private_net(refusal::private_address);
const std::string local_name(refusal::local_name);

std::string invalid(std::string_view reason) { return "not a valid address (" + std::string(reason) + ")"; }

struct GuardRow {
    std::string address;
    std::optional<std::string> refusal;  // none: allowed
    std::optional<std::string> name = std::nullopt;  // allowed: the name to resolve, none for an IP
};

// "refused: <sentence>", "allowed: <name>" or "allowed: IP address".
std::string outcome(const Result<std::optional<std::string>>& result) {
    if (!result) return "refused: " + result.error().message;
    return "allowed: " + result->value_or("IP address");
}
std::string expected(const GuardRow& row) {
    if (row.refusal) return "refused: " + *row.refusal;
    return "allowed: " + row.name.value_or("IP address");
}

TEST(OutboundGuard, PrecheckTable) {
    const std::vector<GuardRow> rows = {
        // white space
        {"https://exa mple.com/", spaces},
        {"https://example.com/a\tb", spaces},
        {"https://example.com/\u00A0x", spaces},
        {"  https://example.com/ \n", std::nullopt, "example.com"},
        {"\u3000https://example.com/\u3000", std::nullopt, "example.com"},
        // parsing
        {"example.com", invalid("relative URL without a base")},
        {"1http://example.com", invalid("relative URL without a base")},
        {"http://", invalid("empty host")},
        {"https://user@/x", invalid("empty host")},
        {"https://example.com:65536/", invalid("invalid port number")},
        {"https://example.com:8o/", invalid("invalid port number")},
        {"http://[::1/", invalid("invalid IPv6 address")},
        {"http://[fe80::1%25eth0]/", invalid("invalid IPv6 address")},
        {"http://1.2.3.4.5/", invalid("invalid IPv4 address")},
        {"http://256.0.0.1/", invalid("invalid IPv4 address")},
        {"http://example.09/", invalid("invalid IPv4 address")},
        {"http://exa<mple.com/", invalid("invalid domain character")},
        {"http://%25.example.com/", invalid("invalid domain character")},
        {"http://ex%00ample.com/", invalid("invalid domain character")},
        // scheme
        {"file:///etc/passwd", scheme},
        {"ftp://example.com/", scheme},
        {"javascript:alert(1)", scheme},
        // user info
        {"https://user@example.com/", credentials},
        {"https://user:@example.com/", credentials},
        {"https://:secret@example.com/", credentials},
        {"https://example.com@127.0.0.1/", credentials},
        {"https://@example.com/", std::nullopt, "example.com"},
        // IPv4, in every numeric spelling
        {"http://127.0.0.1/", private_net},
        {"http://10.1.2.3/", private_net},
        {"http://172.31.255.255/", private_net},
        {"http://192.168.0.10/", private_net},
        {"http://169.254.169.254/latest/meta-data/", private_net},
        {"http://100.64.0.1/", private_net},
        {"http://0.0.0.0/", private_net},
        {"http://224.0.0.1/", private_net},
        {"http://255.255.255.255/", private_net},
        {"http://172.32.0.1/", std::nullopt},
        {"http://100.128.0.1/", std::nullopt},
        {"http://8.8.8.8/", std::nullopt},
        {"http://2130706433/", private_net},
        {"http://0177.0.0.1/", private_net},
        {"http://0x7f.1/", private_net},
        {"http://127.1/", private_net},
        {"http://0X7F000001/", private_net},
        {"http://127.0.0.1./", private_net},
        {"http://127.0.0.1../", private_net},
        {"http://%31%32%37.0.0.1/", private_net},
        {"https:\\\\127.0.0.1\\", private_net},
        {"https://127.0.0.1#@example.com/", private_net},
        {"http://0x08.0x08.0x08.0x08/", std::nullopt},
        // IPv6, with the IPv4 forms inside
        {"http://[::1]/", private_net},
        {"http://[::]/", private_net},
        {"http://[fe80::1]/", private_net},
        {"http://[fd00::1]/", private_net},
        {"http://[ff02::1]/", private_net},
        {"http://[::ffff:127.0.0.1]/", private_net},
        {"http://[::ffff:7f00:1]/", private_net},
        {"http://[::10.0.0.1]/", private_net},
        {"http://[64:ff9b::192.168.1.1]/", private_net},
        {"http://[::ffff:8.8.8.8]/", std::nullopt},
        {"http://[2001:db8::1]/", std::nullopt},
        {"http://[64:ff9b::8.8.8.8]/", std::nullopt},
        // 6to4 and local-use NAT64 forms of private IPv4 addresses
        {"http://[2002:c0a8:101::1]/", private_net},
        {"http://[2002:7f00:1::]/", private_net},
        {"http://[2002:808:808::1]/", std::nullopt},
        {"http://[64:ff9b:1::10.0.0.1]/", private_net},
        {"http://[64:ff9b:1:0:c0:a801:200:0]/", private_net},  // 192.168.1.2 in the /64 layout
        {"http://[64:ff9b:1::8.8.8.8]/", std::nullopt},
        // names
        {"http://localhost/", local_name},
        {"http://localhost./", local_name},
        {"http://LOCALHOST/", local_name},
        {"http://printer.local/", local_name},
        {"http://Printer.LOCAL./", local_name},
        {"http://nas.home.arpa/", local_name},
        {"http://svc.internal/", local_name},
        {"http://app.localhost/", local_name},
        {"http://intranet/", local_name},
        {"http://intranet./", local_name},
        {"http://..../", local_name},
        {"https://\uFF4C\uFF4F\uFF43\uFF41\uFF4C\uFF48\uFF4F\uFF53\uFF54/", local_name},
        {"https://\uFF11\uFF12\uFF17.\uFF10.\uFF10.\uFF11/", private_net},
        {"https://example.com./", std::nullopt, "example.com"},
        {"HTTPS://Example.COM:8443/x", std::nullopt, "example.com"},
        {"http:example.com", std::nullopt, "example.com"},
        {"https://b\u00FCcher.de/", std::nullopt, "xn--bcher-kva.de"},
        {"https://b%C3%BCcher.de/", std::nullopt, "xn--bcher-kva.de"},
    };
    const OutboundAllowList none;
    for (const GuardRow& row : rows) {
        EXPECT_EQ(outcome(precheck_outbound_url(row.address, none)), expected(row)) << row.address;
    }
}

TEST(OutboundGuard, RequestsTheCanonicalAddress) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"https://Example.COM.:443/path?q=1#part", "https://example.com/path?q=1"},
        {"https://example.com\\@127.0.0.1/", "https://example.com/@127.0.0.1/"},
        {"http://[2001:DB8:0:0:0:0:0:1]:8080", "http://[2001:db8::1]:8080/"},
        {"http://0x08.0x08.0x08.0x08", "http://8.8.8.8/"},
        {"https://b\u00FCcher.de/\u00FC?q=<\"x\">", "https://xn--bcher-kva.de/%C3%BC?q=%3C%22x%22%3E"},
    };
    for (const auto& [address, expected] : rows) {
        const auto vetted = vet_outbound_url(address, OutboundAllowList{});
        ASSERT_TRUE(vetted.has_value()) << address << ": " << vetted.error().message;
        EXPECT_EQ(vetted->request_url(), expected) << address;
    }
}

TEST(OutboundAllow, AdmitsOnlyTheListedLoopbackPairs) {
    const auto parsed = OutboundAllowList::parse(
        "127.0.0.1:8080, [::1]:9000 localhost:7000,10.0.0.1:80 example.com:80 127.0.0.1 127.0.0.1:0");
    EXPECT_EQ(parsed.list.entries(), (std::vector<AllowedEndpoint>{
                                         {"127.0.0.1", 8080}, {"::1", 9000}, {"localhost", 7000}}));
    EXPECT_EQ(parsed.rejected.size(), 4u);
    EXPECT_NE(parsed.rejected.front().find("VOSTREL_OUTBOUND_ALLOW entry \"10.0.0.1:80\""),
              std::string::npos);

    const std::vector<GuardRow> rows = {
        {"http://127.0.0.1:8080/feed", std::nullopt},
        {"http://0x7f.0.0.1:8080/", std::nullopt},
        {"http://[::1]:9000/", std::nullopt},
        {"http://localhost:7000/", std::nullopt, "localhost"},
        {"http://127.0.0.1:8081/", private_net},
        {"http://127.0.0.2:8080/", private_net},
        {"https://127.0.0.1/", private_net},
        {"http://localhost:7001/", local_name},
        {"http://10.0.0.1:8080/", private_net},
    };
    for (const GuardRow& row : rows) {
        EXPECT_EQ(outcome(precheck_outbound_url(row.address, parsed.list)), expected(row)) << row.address;
    }

    // An admitted name still reaches loopback only, never another private address.
    const GuardedResolver resolver(
        [](const std::string&, std::uint16_t) -> Result<std::vector<IpAddress>> {
            return std::vector<IpAddress>{*parse_ipv4_host("10.0.0.5"), *parse_ipv4_host("127.0.0.1")};
        },
        parsed.list);
    const auto addresses = resolver.resolve("localhost", 7000);
    ASSERT_TRUE(addresses.has_value()) << addresses.error().message;
    EXPECT_EQ(*addresses, std::vector<IpAddress>{*parse_ipv4_host("127.0.0.1")});
    EXPECT_FALSE(address_allowed(*parse_ipv4_host("10.0.0.5"), true));
    EXPECT_FALSE(address_allowed(*parse_ipv4_host("127.0.0.1"), false));
}

// A stand-in for DNS.
Result<std::vector<IpAddress>> fake_dns(const std::string& name, std::uint16_t) {
    const auto ip = [](std::string_view text) {
        return text.front() == '[' ? *parse_ipv6_text(text.substr(1, text.size() - 2))
                                   : *parse_ipv4_host(text);
    };
    static const std::map<std::string, std::vector<std::string>> zone = {
        {"public.example.com", {"8.8.8.8", "[2001:db8::1]"}},
        {"mixed.example.com", {"8.8.8.8", "10.0.0.1", "[2001:db8::2]"}},
        {"private.example.com", {"192.168.1.1", "[::1]"}},
        {"empty.example.com", {}},
    };
    const auto found = zone.find(name);
    if (found == zone.end()) return fail("could not look up " + name + " (Name or service not known)");
    std::vector<IpAddress> out;
    for (const std::string& text : found->second) out.push_back(ip(text));
    return out;
}

TEST(OutboundGuard, ResolvedAddressesAreJudged) {
    struct Row {
        std::string name;
        std::optional<std::string> check_refusal;
        std::string resolved;  // the resolver's addresses, or its error
    };
    const std::string resolves_private(refusal::resolves_private);
    const std::vector<Row> rows = {
        {"public.example.com", std::nullopt, "8.8.8.8 2001:db8::1"},
        {"mixed.example.com", resolves_private, "8.8.8.8 2001:db8::2"},
        {"private.example.com", resolves_private,
         "private.example.com resolves to this computer or a private network"},
        {"empty.example.com", std::nullopt, "empty.example.com has no address"},
        {"unknown.example.com", std::nullopt,
         "could not look up unknown.example.com (Name or service not known)"},
        {"intranet", local_name, local_name},
    };
    const GuardedResolver resolver(fake_dns, OutboundAllowList{});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto checked = check_outbound_url("https://" + row.name + "/feed", fake_dns, {});
        if (row.check_refusal) {
            ASSERT_FALSE(checked.has_value());
            EXPECT_EQ(checked.error().message, *row.check_refusal);
        } else {
            EXPECT_TRUE(checked.has_value()) << checked.error().message;
        }
        const auto resolved = resolver.resolve(row.name, 443);
        std::string seen;
        if (resolved) {
            for (const IpAddress& ip : *resolved) seen += (seen.empty() ? "" : " ") + ip.to_string();
        } else {
            seen = resolved.error().message;
        }
        EXPECT_EQ(seen, row.resolved);
    }
}

TEST(OutboundGuard, RedirectPolicy) {
    std::vector<std::string> chain{"https://example.com/"};
    for (int followed = 0; followed < 4; ++followed) {
        const auto decision = guarded_redirect_policy("https://example.org/next", chain, {});
        ASSERT_TRUE(std::holds_alternative<FollowRedirect>(decision)) << "redirect " << followed + 1;
        chain.push_back(std::get<FollowRedirect>(decision).target.request_url());
    }
    // Five requested addresses: the next redirect is handed back, not judged.
    EXPECT_TRUE(std::holds_alternative<StopRedirects>(
        guarded_redirect_policy("http://127.0.0.1/", chain, {})));

    const std::vector<std::pair<std::string, std::string>> refused = {
        {"http://169.254.169.254/", "redirect refused: " + private_net},
        {"http://printer.local/", "redirect refused: " + local_name},
        {"ftp://example.com/", "redirect refused: " + scheme},
    };
    for (const auto& [target, message] : refused) {
        const auto decision = guarded_redirect_policy(target, std::span(chain).first(1), {});
        ASSERT_TRUE(std::holds_alternative<RefuseRedirect>(decision)) << target;
        EXPECT_EQ(std::get<RefuseRedirect>(decision).message, message);
    }
}

TEST(ServiceUrls, EnvironmentOverridesTheDefault) {
    EXPECT_EQ(service_url_variable("economic-calendar"), "VOSTREL_URL_ECONOMIC_CALENDAR");
    ::unsetenv("VOSTREL_URL_ECONOMIC_CALENDAR");
    EXPECT_EQ(service_base_url("economic-calendar", "https://calendar.example.com"),
              "https://calendar.example.com");
    ::setenv("VOSTREL_URL_ECONOMIC_CALENDAR", "", 1);
    EXPECT_EQ(service_base_url("economic-calendar", "https://calendar.example.com"),
              "https://calendar.example.com");
    ::setenv("VOSTREL_URL_ECONOMIC_CALENDAR", "http://127.0.0.1:9000", 1);
    EXPECT_EQ(service_base_url("economic-calendar", "https://calendar.example.com"),
              "http://127.0.0.1:9000");
    ::unsetenv("VOSTREL_URL_ECONOMIC_CALENDAR");
}

}  // namespace
}  // namespace vostrel::net
