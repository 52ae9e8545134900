#include "agents/net/http_transfer.hpp"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>

#include <fmt/format.h>

namespace vostrel::net {
namespace {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using StringList = std::unique_ptr<curl_slist, ListDeleter>;

void append(StringList& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) throw std::bad_alloc();
    (void)list.release();
    list.reset(grown);
}

const std::optional<std::string>& ca_bundle() {
    static const std::optional<std::string> path = []() -> std::optional<std::string> {
        const char* value = std::getenv(std::string(ca_bundle_variable).c_str());
        if (value == nullptr || *value == '\0') return std::nullopt;
        return std::string(value);
    }();
    return path;
}

// What the callbacks see and report back.
struct Transfer {
    std::size_t body_limit = 0;
    bool head_request = false;
    bool loopback_admitted = false;
    std::stop_token stop;

    long block_status = 0;
    std::optional<unsigned long long> declared_length;
    std::vector<HttpHeader> headers;
    std::string body;

    bool too_large = false;
    bool cancelled = false;
    bool refused_peer = false;
};

std::string_view trim_ascii(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Whether an answer with this status carries the body its length names.
bool has_body(long status, bool head_request) {
    return !head_request && status >= 200 && status != 204 && status != 304;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new answer (after an interim 1xx): its headers replace the earlier ones.
        t.headers.clear();
        t.declared_length.reset();
        const std::size_t space = line.find(' ');
        t.block_status = 0;
        if (space != std::string_view::npos) {
            std::from_chars(line.data() + space + 1, line.data() + line.size(), t.block_status);
        }
        return line.size();
    }
    if (trim_ascii(line).empty()) {
        // End of the headers: a declared length over the cap is refused unread.
        if (t.declared_length && *t.declared_length > t.body_limit &&
            has_body(t.block_status, t.head_request)) {
            t.too_large = true;
            return 0;
        }
        return line.size();
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return line.size();
    const std::string_view name = trim_ascii(line.substr(0, colon));
    const std::string_view value = trim_ascii(line.substr(colon + 1));
    if (equals_ignoring_case(name, "content-length")) {
        unsigned long long length = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
        if (ec == std::errc{} && end == value.data() + value.size()) t.declared_length = length;
    }
    t.headers.emplace_back(std::string(name), std::string(value));
    return line.size();
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    if (t.body.size() + length > t.body_limit) {
        t.too_large = true;
        return 0;
    }
    t.body.append(data, length);
    return length;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    if (t.stop.stop_requested()) {
        t.cancelled = true;
        return 1;
    }
    return 0;
}

// The last word on where a connection goes, whatever resolved the name.
curl_socket_t on_open_socket(void* user, curlsocktype, curl_sockaddr* address) {
    auto& t = *static_cast<Transfer*>(user);
    const auto ip = ip_from_sockaddr(&address->addr);
    if (!ip || !address_allowed(*ip, t.loopback_admitted)) {
        t.refused_peer = true;
        return CURL_SOCKET_BAD;
    }
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

std::string resolve_entry(const HopRequest& request) {
    std::string line = fmt::format("{}:{}:", request.url.host, request.url.port);
    for (std::size_t i = 0; i < request.addresses.size(); ++i) {
        const IpAddress& ip = request.addresses[i];
        if (i > 0) line += ',';
        line += ip.is_v4() ? ip.to_string() : "[" + ip.to_string() + "]";
    }
    return line;
}

StringList header_list(const std::vector<HttpHeader>& headers) {
    StringList list;
    for (const auto& [name, value] : headers) {
        // "Name;" is libcurl's way to send a header with an empty value.
        append(list, value.empty() ? name + ";" : name + ": " + value);
    }
    return list;
}

void set_method(CURL* handle, const HopRequest& request) {
    const std::string method(request.method);
    if (method == "HEAD") {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
        return;
    }
    if (method == "GET" && request.body.empty()) {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
        return;
    }
    if (!request.body.empty() || method == "POST") {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, std::string(request.body).c_str());
    }
    if (method != "POST") curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
}

Error transfer_error(CURLcode rc, const Transfer& t, const HopRequest& request,
                     const char* detail) {
    const std::string& host = request.url.host;
    if (t.refused_peer) {
        return Error(fmt::format("{} resolves to this computer or a private network", host));
    }
    if (t.too_large) {
        return Error("TOO_LARGE", fmt::format("the answer from {} is larger than the limit of {} bytes",
                                              host, t.body_limit));
    }
    if (t.cancelled || rc == CURLE_ABORTED_BY_CALLBACK) {
        return Error("CANCELLED", fmt::format("the request to {} was cancelled", host));
    }
    if (rc == CURLE_OPERATION_TIMEDOUT) {
        return Error("TIMEOUT", fmt::format("{} did not answer in time", host));
    }
    const std::string reason = (detail != nullptr && *detail != '\0') ? detail : curl_easy_strerror(rc);
    return Error(fmt::format("the request to {} failed: {}", host, reason));
}

}  // namespace

void ensure_curl_ready() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::bad_alloc();
    });
}

Result<HopResponse> perform_hop(const HopRequest& request) {
    ensure_curl_ready();
    const EasyHandle handle(curl_easy_init());
    if (!handle) throw std::bad_alloc();
    CURL* h = handle.get();

    Transfer t;
    t.body_limit = request.options.max_body_bytes;
    t.head_request = request.method == "HEAD";
    t.loopback_admitted = request.url.loopback_admitted;
    t.stop = request.stop;

    const std::string url = request.url.request_url();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (ca_bundle()) curl_easy_setopt(h, CURLOPT_CAINFO, ca_bundle()->c_str());

    StringList pinned;
    if (request.url.name_to_resolve) {
        append(pinned, resolve_entry(request));
        curl_easy_setopt(h, CURLOPT_RESOLVE, pinned.get());
    }
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &on_open_socket);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &t);

    const auto connect_ms = std::min(request.options.connect_timeout, request.time_left);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_ms.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.time_left.count()));
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);

    if (!request.options.user_agent.empty()) {
        curl_easy_setopt(h, CURLOPT_USERAGENT, request.options.user_agent.c_str());
    }
    const StringList headers = header_list(request.headers);
    if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    set_method(h, request);

    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);

    const CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK) {
        return std::unexpected(transfer_error(rc, t, request, detail));
    }

    HopResponse hop;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &hop.response.status);
    char* redirect = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect != nullptr) {
        hop.redirect_url = std::string(redirect);
    }
    hop.response.headers = std::move(t.headers);
    hop.response.body = std::move(t.body);
    hop.response.url = url;
    return hop;
}

}  // namespace vostrel::net
