#pragma once
// The real program and the terminal stand-in started together for tests: a
// data folder whose settings name a free bridge port, program runs with their
// main window's secret, and stand-ins waited for until the program sees them
// online. Needs VOSTREL_BINARY and VOSTREL_EA_SIM.

#include <signal.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/tests/ea_sim_process.hpp"
#include "app/tests/program_process.hpp"
#include "core/tests/child_process.hpp"
#include "core/tests/temp_folder.hpp"

namespace vostrel::app::page_client {

// How a stand-in presents itself: account 4242, no server or chart named,
// unless set here; `options` adds further ones (faults, timed events, equity).
class StandIn {
public:
    StandIn& login(std::string value) {
        login_ = std::move(value);
        return *this;
    }
    StandIn& server(std::string value) {
        server_ = std::move(value);
        return *this;
    }
    StandIn& chart(std::string value) {
        chart_ = std::move(value);
        return *this;
    }
    StandIn& options(const std::vector<std::string>& values) {
        options_.insert(options_.end(), values.begin(), values.end());
        return *this;
    }

    std::vector<std::string> args(std::uint16_t bridge_port, const std::string& key) const {
        std::vector<std::string> args{"--bridge", "http://127.0.0.1:" + std::to_string(bridge_port), "--key", key,
                                      "--login", login_};
        if (server_) args.insert(args.end(), {"--server", *server_});
        if (chart_) args.insert(args.end(), {"--chart", *chart_});
        args.insert(args.end(), options_.begin(), options_.end());
        return args;
    }

private:
    std::string login_ = "4242";
    std::optional<std::string> server_;
    std::optional<std::string> chart_;
    std::vector<std::string> options_;
};

// One run of the program with its main window's secret.
struct ProgramRun {
    std::unique_ptr<Program> program;
    std::string secret;

    // The answer's body, or {"error": ...} for a refused call.
    json call(std::string_view command, const json& args = json::object()) const {
        return json::parse(ipc(program->port(), command, secret, args.dump()).body());
    }

    void kill() const {
        program->signal(SIGKILL);
        ASSERT_EQ(program->wait_for_exit(), -SIGKILL);
    }
};

// A data folder whose settings name a free bridge port, for runs of the
// program and stand-ins started on it.
class TradingProcess : public ::testing::Test {
protected:
    TradingProcess() { write_settings(); }

    // settings.json: the bridge port and the current terms accepted, with
    // `extra` merged over them (a null drops a key).
    void write_settings(const json& extra = json::object()) const {
        json settings{{"bridge_port", bridge_port_}, {"terms_accepted_version", "2026-11-11"}};
        settings.merge_patch(extra);
        vostrel::testing::write_text(data_.path() / "settings.json", settings.dump());
    }

    // A new run of the program on the data folder, once it serves.
    ProgramRun start_program() const {
        ProgramRun run{start_serving(data_.path(), {"VOSTREL_SECRET_BACKEND=file"}), {}};
        const json file = json::parse(read_text(runtime_file(data_.path())));
        run.secret = secret_for(run.program->port(), file.at("main_code"));
        return run;
    }

    // A stand-in on the program's bridge with the key the page shows, each
    // with its own output file; a fatal failure if it never comes online.
    std::unique_ptr<EaSim> start_stand_in(const ProgramRun& run, const StandIn& stand_in = {}) {
        auto sim = std::make_unique<EaSim>(data_.path() / ("ea-sim-" + std::to_string(++stand_ins_) + ".log"),
                                           stand_in.args(bridge_port_, run.call("get_bridge_key").get<std::string>()));
        expect_online(run, *sim);
        return sim;
    }

    // For tests with one run at a time: the program in run_, its stand-in in sim_.
    void connect_stand_in(const StandIn& stand_in = {}) {
        sim_.reset();
        sim_ = start_stand_in(run_, stand_in);
    }

    json call(std::string_view command, const json& args = json::object()) const { return run_.call(command, args); }

    std::string trace() const {
        return run_.program->output() + "\n--- stand-in ---\n" + (sim_ ? sim_->output() : std::string());
    }

    vostrel::testing::TempFolder data_;
    std::uint16_t bridge_port_ = free_port();
    ProgramRun run_;
    std::unique_ptr<EaSim> sim_;

private:
    static void expect_online(const ProgramRun& run, const EaSim& sim) {
        ASSERT_TRUE(eventually([&] { return run.call("get_status").at("ea_online") == true; }))
            << "the stand-in never came online:\n"
            << sim.output() << "\n--- program ---\n"
            << run.program->output();
    }

    int stand_ins_ = 0;
};

}  // namespace vostrel::app::page_client
