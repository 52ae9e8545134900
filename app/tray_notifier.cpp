#include "app/tray_notifier.hpp"

#include <mutex>
#include <string>

#include <libnotify/notify.h>

#include "core/log.hpp"

namespace vostrel::app {
namespace {

constexpr std::string_view kTarget = "vostrel_desktop_lib::background";

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};

// One notification server connection for the life of the notifier.
class LibnotifyNotifier final : public Notifier {
public:
    LibnotifyNotifier() = default;
    ~LibnotifyNotifier() override { notify_uninit(); }
    LibnotifyNotifier(const LibnotifyNotifier&) = delete;
    LibnotifyNotifier& operator=(const LibnotifyNotifier&) = delete;

    void notify(std::string_view title, std::string_view body) override {
        const std::string title_text(title);
        const std::string body_text(body);
        const std::lock_guard lock(mutex_);
        const std::unique_ptr<NotifyNotification, GObjectUnref> notice(
            notify_notification_new(title_text.c_str(), body_text.c_str(), nullptr));
        GError* raw_error = nullptr;
        if (notify_notification_show(notice.get(), &raw_error)) return;
        const std::unique_ptr<GError, GErrorFree> error(raw_error);
        log::info(kTarget, "{}: {} (not shown on the desktop: {})", title, body,
                  error ? error->message : "the notification service refused it");
    }

private:
    std::mutex mutex_;
};

// Asks the server for its name, which also starts a server that the bus
// starts on demand. False when nothing answers.
bool notification_service_answers() {
    if (!notify_init("Vostrel")) return false;
    char* name = nullptr;
    const bool answered = notify_get_server_info(&name, nullptr, nullptr, nullptr);
    g_free(name);
    if (!answered) notify_uninit();
    return answered;
}

}  // namespace

void LogNotifier::notify(std::string_view title, std::string_view body) {
    log::info(kTarget, "{}: {}", title, body);
}

std::unique_ptr<Notifier> make_desktop_notifier(bool desktop_available) {
    if (desktop_available && notification_service_answers()) return std::make_unique<LibnotifyNotifier>();
    return std::make_unique<LogNotifier>();
}

}  // namespace vostrel::app
