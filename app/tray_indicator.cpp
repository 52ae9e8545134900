// The tray as a StatusNotifierItem through libayatana-appindicator. GTK is
// used from one thread only: the loop thread below owns every widget, and
// other threads hand it work through idle sources.

#include <array>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include "app/tray.hpp"

namespace vostrel::app {
namespace {

// The icon's id on the bus; hosts remember per-id choices such as hiding it.
constexpr const char* kIndicatorId = "vostrel";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr int kBusTimeoutMs = 2000;
constexpr std::size_t kItemCount = 8;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
struct GVariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

// A StatusNotifierItem shows only where a host watches for items.
Result<void> check_item_host() {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return fail("there is no desktop session");
    GError* raw = nullptr;
    const std::unique_ptr<GDBusConnection, GObjectUnref> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    if (!bus) {
        const ErrorPtr error(raw);
        return fail(fmt::format("the session bus doesn't answer: {}", error ? error->message : "no address"));
    }
    const std::unique_ptr<GVariant, GVariantUnref> reply(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs,
        nullptr, &raw));
    if (!reply) {
        const ErrorPtr error(raw);
        return fail(fmt::format("the session bus doesn't answer: {}", error ? error->message : "no reply"));
    }
    gboolean hosted = FALSE;
    g_variant_get(reply.get(), "(b)", &hosted);
    if (!hosted) return fail("the desktop session shows no StatusNotifierItem icons");
    return {};
}

std::size_t index_of(TrayItem item) { return static_cast<std::size_t>(item); }

using LoopWork = std::function<void()>;

// Runs `work` on the loop thread at its next turn; the source owns it.
void on_loop(LoopWork work) {
    auto owned = std::make_unique<LoopWork>(std::move(work));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<LoopWork*>(data))();
            return G_SOURCE_REMOVE;
        },
        owned.release(), [](gpointer data) { std::unique_ptr<LoopWork>(static_cast<LoopWork*>(data)); });
}

class IndicatorTray final : public Tray {
public:
    explicit IndicatorTray(std::shared_ptr<const TrayMenuActions> actions) : actions_(std::move(actions)) {}

    ~IndicatorTray() override {
        if (!thread_.joinable()) return;
        if (running_) on_loop([] { gtk_main_quit(); });
        thread_.join();
    }

    IndicatorTray(const IndicatorTray&) = delete;
    IndicatorTray& operator=(const IndicatorTray&) = delete;

    Result<void> start() {
        std::promise<Result<void>> started;
        auto outcome = started.get_future();
        thread_ = std::jthread([this, started = std::move(started)]() mutable { run(started); });
        auto result = outcome.get();
        running_ = result.has_value();
        return result;
    }

    void set_tooltip(const std::string& text) override {
        on_loop([this, text] {
            if (indicator_) app_indicator_set_title(indicator_.get(), text.c_str());
        });
    }

    void set_item_text(TrayItem item, const std::string& text) override {
        on_loop([this, item, text] {
            if (auto* widget = items_[index_of(item)]) gtk_menu_item_set_label(GTK_MENU_ITEM(widget), text.c_str());
        });
    }

private:
    struct Click {
        const TrayMenuActions* actions = nullptr;
        TrayItem item = TrayItem::status;
    };

    // The loop thread: builds the icon, reports, then serves until quit.
    void run(std::promise<Result<void>>& started) {
        if (!gtk_init_check(nullptr, nullptr)) {
            started.set_value(fail("the desktop toolkit could not start"));
            return;
        }
        // Our own reference: the indicator may let go of the menu first.
        GtkWidget* menu = GTK_WIDGET(g_object_ref_sink(gtk_menu_new()));
        for (const auto& entry : tray_menu_entries()) {
            if (!entry.item) {
                gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
                continue;
            }
            const std::string label(entry.label);
            GtkWidget* widget = gtk_menu_item_new_with_label(label.c_str());
            gtk_widget_set_sensitive(widget, entry.enabled && tray_item_enabled(*actions_, *entry.item));
            auto& click = clicks_[index_of(*entry.item)];
            click = Click{actions_.get(), *entry.item};
            g_signal_connect(widget, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                                 const auto* click = static_cast<const Click*>(data);
                                 run_tray_item(*click->actions, click->item);
                             }),
                             &click);
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
            items_[index_of(*entry.item)] = widget;
        }
        gtk_widget_show_all(menu);

        // No image ships with the program yet: the icon is made without one.
        indicator_.reset(app_indicator_new(kIndicatorId, "", APP_INDICATOR_CATEGORY_APPLICATION_STATUS));
        const std::string title(kTrayProductName);
        app_indicator_set_title(indicator_.get(), title.c_str());
        app_indicator_set_menu(indicator_.get(), GTK_MENU(menu));
        // Hosts send a middle click here; the left click opens the menu.
        app_indicator_set_secondary_activate_target(indicator_.get(), items_[index_of(TrayItem::open)]);
        app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_ACTIVE);

        started.set_value({});
        gtk_main();

        app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_PASSIVE);
        indicator_.reset();
        items_.fill(nullptr);
        gtk_widget_destroy(menu);
        g_object_unref(menu);
    }

    const std::shared_ptr<const TrayMenuActions> actions_;
    // Touched on the loop thread only.
    std::unique_ptr<AppIndicator, GObjectUnref> indicator_;
    std::array<GtkWidget*, kItemCount> items_{};
    std::array<Click, kItemCount> clicks_{};
    bool running_ = false;
    std::jthread thread_;
};

}  // namespace

Result<std::shared_ptr<Tray>> create_tray(std::shared_ptr<const TrayMenuActions> actions) {
    if (auto hosted = check_item_host(); !hosted) return std::unexpected(hosted.error());
    auto tray = std::make_shared<IndicatorTray>(std::move(actions));
    if (auto started = tray->start(); !started) return std::unexpected(started.error());
    return tray;
}

}  // namespace vostrel::app
