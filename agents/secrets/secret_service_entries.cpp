#include "agents/secrets/secret_service_entries.hpp"

#include <memory>
#include <string>

#include <fmt/format.h>
#include <libsecret/secret.h>

#include "agents/secrets/secret_names.hpp"
#include "core/text_utf8.hpp"

namespace vostrel::secrets {
namespace {

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ItemListFree {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};

using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
using ItemList = std::unique_ptr<GList, ItemListFree>;

// Collects a GError the moment a call returns.
class ErrorSlot {
public:
    GError** out() { return &raw_; }
    ErrorPtr take() { return ErrorPtr(std::exchange(raw_, nullptr)); }
    ~ErrorSlot() {
        if (raw_ != nullptr) g_error_free(raw_);
    }

private:
    GError* raw_ = nullptr;
};

std::string describe(const ErrorPtr& error, std::string_view otherwise) {
    return error ? std::string(error->message) : std::string(otherwise);
}

const SecretSchema& schema() {
    static const SecretSchema built = [] {
        SecretSchema schema{};
        schema.name = "com.vostrel.desktop.Secret";
        schema.flags = SECRET_SCHEMA_NONE;
        schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        schema.attributes[1] = {"username", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return schema;
    }();
    return built;
}

// The attributes of one entry; `entry` must outlive the table. The service
// name is a literal, so its data ends with the NUL GLib expects.
std::unique_ptr<GHashTable, HashTableUnref> attributes_of(const std::string& entry) {
    std::unique_ptr<GHashTable, HashTableUnref> table(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(service_name.data()));
    g_hash_table_insert(table.get(), const_cast<char*>("username"), const_cast<char*>(entry.c_str()));
    return table;
}

Result<ServicePtr> connect() {
    ErrorSlot error;
    ServicePtr service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out()));
    if (!service) {
        return fail(fmt::format("The system keychain couldn't be reached: {}.",
                                describe(error.take(), "no Secret Service answered")));
    }
    return service;
}

Result<ItemList> find_items(SecretService* service, const std::string& entry, SecretSearchFlags flags) {
    ErrorSlot error;
    ItemList items(secret_service_search_sync(service, &schema(), attributes_of(entry).get(), flags, nullptr,
                                              error.out()));
    if (ErrorPtr failure = error.take()) {
        return fail(fmt::format("The system keychain couldn't be searched: {}.", failure->message));
    }
    return items;
}

std::string locked_text() { return "The system keychain is locked."; }

}  // namespace

SecretRead SecretServiceEntries::read_entry(std::string_view entry) {
    Result<ServicePtr> service = connect();
    if (!service) return SecretRead::unavailable(service.error().message);
    const std::string name(entry);
    const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
    Result<ItemList> items = find_items(service->get(), name, flags);
    if (!items) return SecretRead::unavailable(items.error().message);
    if (!*items) return SecretRead::missing();

    auto* item = static_cast<SecretItem*>((*items)->data);
    if (secret_item_get_locked(item)) return SecretRead::unavailable(locked_text());
    const ValuePtr value(secret_item_get_secret(item));
    if (!value) return SecretRead::unavailable("The system keychain gave no value for an entry.");
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    const std::string_view text(bytes, length);
    if (!text::is_valid_utf8(text)) return SecretRead::unavailable("An entry of the system keychain is not text.");
    return SecretRead::of(std::string(text));
}

Result<void> SecretServiceEntries::write_entry(std::string_view entry, std::string_view text) {
    Result<ServicePtr> service = connect();
    if (!service) return std::unexpected(service.error());
    const std::string name(entry);
    const std::string label = fmt::format("{}.{}", name, service_name);
    const ValuePtr value(secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain"));
    ErrorSlot error;
    const gboolean stored = secret_service_store_sync(service->get(), &schema(), attributes_of(name).get(), nullptr,
                                                      label.c_str(), value.get(), nullptr, error.out());
    if (!stored) return fail(describe(error.take(), "the keychain refused the entry (is it locked?)"));
    return {};
}

// Searches first so that a locked item is reported rather than silently kept.
Result<bool> SecretServiceEntries::delete_entry(std::string_view entry) {
    Result<ServicePtr> service = connect();
    if (!service) return std::unexpected(service.error());
    const std::string name(entry);
    const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK);
    Result<ItemList> items = find_items(service->get(), name, flags);
    if (!items) return std::unexpected(items.error());
    if (!*items) return false;
    for (GList* node = items->get(); node != nullptr; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        if (secret_item_get_locked(item)) return fail(locked_text());
        ErrorSlot error;
        if (!secret_item_delete_sync(item, nullptr, error.out())) {
            return fail(describe(error.take(), "the keychain refused to delete an entry"));
        }
    }
    return true;
}

bool secret_service_answers() { return connect().has_value(); }

}  // namespace vostrel::secrets
