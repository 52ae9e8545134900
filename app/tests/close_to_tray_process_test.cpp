// Closing the main window's page on the real program: a reload changes
// nothing; with running in the background off the program then quits, and
// with it on it keeps running and remembers that its notice was shown.

#include <signal.h>

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "app/close_to_tray.hpp"
#include "app/tests/program_process.hpp"
#include "core/tests/child_process.hpp"

namespace vostrel::app {
namespace {

using namespace page_client;
using vostrel::testing::TempFolder;
using vostrel::testing::write_text;

class CloseToTrayProcess : public ::testing::Test {
protected:
    fs::path settings_file() const { return data.path() / "settings.json"; }

    // The main window's page, connected with its key.
    std::unique_ptr<Window> open_main(Program& program) {
        if (secret.empty()) {
            const std::string code = json::parse(read_text(runtime_file(data.path()))).at("main_code");
            secret = secret_for(program.port(), code);
        }
        auto window = std::make_unique<Window>(program.port(), "http://127.0.0.1:" + std::to_string(program.port()));
        window->send({{"secret", secret}});
        EXPECT_EQ(window->receive().at("welcome").at("label"), "main");
        return window;
    }

    TempFolder data;
    std::vector<std::string> environment = {"VOSTREL_SECRET_BACKEND=file"};
    std::string secret;
};

TEST_F(CloseToTrayProcess, WithoutRunningInTheBackgroundAClosedMainWindowQuitsButAReloadDoesNot) {
    write_text(settings_file(), R"({"prefs": {"run_in_background": false}})");
    auto program = start_serving(data.path(), environment);

    auto page = open_main(*program);
    page.reset();
    page = open_main(*program);  // the reload
    EXPECT_EQ(program->wait_for_exit(kMainWindowGrace + std::chrono::seconds(2)), std::nullopt)
        << "a reload keeps the program running";

    page.reset();
    EXPECT_EQ(program->wait_for_exit(kMainWindowGrace + std::chrono::seconds(10)), 0) << program->output();
    EXPECT_FALSE(fs::exists(data.path() / "crash" / "running.json")) << "an orderly quit";
}

TEST_F(CloseToTrayProcess, InTheBackgroundAClosedMainWindowLeavesTheProgramRunningAndTheNoticeRemembered) {
    auto program = start_serving(data.path(), environment);
    open_main(*program).reset();

    EXPECT_TRUE(eventually(
        [&] {
            const json saved = json::parse(read_text(settings_file()), nullptr, false);
            return saved.is_object() && saved["prefs"]["background_notice_shown"] == true;
        },
        kMainWindowGrace + std::chrono::seconds(10)))
        << program->output();
    EXPECT_EQ(program->wait_for_exit(std::chrono::milliseconds(500)), std::nullopt);

    program->signal(SIGTERM);
    EXPECT_EQ(program->wait_for_exit(), 0) << program->output();
}

}  // namespace
}  // namespace vostrel::app
