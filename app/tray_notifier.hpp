#pragma once
// Desktop notifications: through the session's notification service when one
// answers, otherwise as a log line, so a notice is never lost silently.

#include <memory>
#include <string_view>

namespace vostrel::app {

class Notifier {
public:
    virtual ~Notifier() = default;
    // Shows the notice; never fails (what cannot be shown is logged instead).
    virtual void notify(std::string_view title, std::string_view body) = 0;
};

// Writes each notice as an info line.
class LogNotifier final : public Notifier {
public:
    void notify(std::string_view title, std::string_view body) override;
};

// libnotify when there is a desktop and the notification service answers on
// the session bus; otherwise a LogNotifier.
std::unique_ptr<Notifier> make_desktop_notifier(bool desktop_available);

}  // namespace vostrel::app
