#include "app/tray_status.hpp"

#include <chrono>

#include "core/interval.hpp"

namespace vostrel::app {

void tray_status_pass(Tray& tray, const TrayEngineView& engine, settings::SettingsCell& settings) {
    const settings::CompanionSettings companion = settings::lock_settings(settings)->companion;
    const TrayTexts texts = tray_texts(engine, companion);
    tray.set_tooltip(texts.tooltip);
    tray.set_item_text(TrayItem::status, texts.status);
    tray.set_item_text(TrayItem::halt, texts.halt);
    tray.set_item_text(TrayItem::companion, texts.companion);
}

tasks::MakeWork make_tray_status_work(std::shared_ptr<Tray> tray, std::shared_ptr<settings::SettingsCell> settings,
                                      TrayEngineStatus engine_status) {
    return [tray, settings, engine_status]() -> tasks::Work {
        return [tray, settings, engine_status](std::stop_token stop) {
            if (!tray) return;
            Interval every(std::chrono::seconds(5));
            while (every.tick(stop)) tray_status_pass(*tray, engine_status(), *settings);
        };
    };
}

}  // namespace vostrel::app
