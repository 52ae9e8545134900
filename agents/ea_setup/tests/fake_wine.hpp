#pragma once
// A Wine prefix built for one test: terminal data folders, program folders
// reached through dosdevices, a fake /proc, a hosts file and recording
// stand-ins for wine, wmctrl and pkexec.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "agents/ea_setup/setup_env.hpp"
#include "agents/ea_setup/terminal_files.hpp"
#include "core/durable_file.hpp"
#include "core/tests/temp_folder.hpp"
#include "core/text_encoding.hpp"

namespace vostrel::ea_setup::testing {

namespace fs = std::filesystem;

inline void write_bytes(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string read_bytes(const fs::path& path) { return file::read_file(path).value_or(""); }

inline std::string utf16_with_bom(std::string_view text) {
    return "\xFF\xFE" + text::utf8_to_utf16(text, text::ByteOrder::little_endian);
}

inline void write_script(const fs::path& path, const std::string& body) {
    write_bytes(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
}

// Waits for a file a started program writes, up to a few seconds.
inline bool appears(const fs::path& path) {
    for (int i = 0; i < 500 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(path);
}

class FakeWine {
public:
    FakeWine() {
        fs::create_directories(prefix() / "dosdevices");
        fs::create_directory_symlink("../drive_c", prefix() / "dosdevices" / "c:");
        fs::create_directories(roots() );
        fs::create_directories(proc());
        write_bytes(hosts(), "127.0.0.1 localhost\n");
        write_bytes(payload() / "Corvale.ex4", "EX4-PAYLOAD");
        write_bytes(payload() / "Corvale.ex5", "EX5-PAYLOAD");
        // wine records its arguments and WINEPREFIX; wmctrl lists the windows
        // in "windows" and closes one by removing the fake process it names.
        write_script(tools() / "wine", "printf '%s\\n' \"$WINEPREFIX\" \"$PWD\" \"$@\" > '" +
                                           (folder_ / "wine.args").string() + ".tmp' && mv '" +
                                           (folder_ / "wine.args").string() + ".tmp' '" +
                                           (folder_ / "wine.args").string() + "'\n");
        write_script(tools() / "wmctrl",
                     "echo \"$@\" >> '" + (folder_ / "wmctrl.args").string() + "'\n"
                     "case \"$1\" in\n"
                     "  -l) cat '" + (folder_ / "windows").string() + "' 2>/dev/null ;;\n"
                     "  -i) if [ \"$2\" = -c ] && [ ! -e '" + (folder_ / "stubborn").string() + "' ]; then\n"
                     "        pid=$(awk -v id=\"$3\" '$1 == id { print $3 }' '" + (folder_ / "windows").string() + "')\n"
                     "        rm -rf '" + proc().string() + "'/\"$pid\"\n"
                     "      fi ;;\n"
                     "esac\n");
        // pkexec appends what tee would, unless the prompt is "refused".
        write_script(tools() / "pkexec",
                     "echo \"$@\" >> '" + (folder_ / "pkexec.args").string() + "'\n"
                     "[ -e '" + (folder_ / "refuse").string() + "' ] && exit 126\n"
                     "cat >> \"$3\"\n");
    }

    fs::path prefix() const { return folder_ / "wineprefix"; }
    fs::path roots() const { return prefix() / "drive_c/users/trader/AppData/Roaming/MetaQuotes/Terminal"; }
    fs::path proc() const { return folder_ / "proc"; }
    fs::path hosts() const { return folder_ / "hosts"; }
    fs::path payload() const { return folder_ / "ea-payload"; }
    fs::path tools() const { return folder_ / "bin"; }
    fs::path file(const std::string& name) const { return folder_ / name; }

    // A data folder of the platform whose origin.txt (UTF-16LE) names a
    // program folder under C:\, which holds the executable.
    fs::path add_terminal(const std::string& id, Platform platform, const std::string& program_folder) {
        const fs::path data = roots() / id;
        fs::create_directories(experts_dir(data, platform));
        std::string windows = "C:\\" + program_folder;
        std::replace(windows.begin(), windows.end(), '/', '\\');
        write_bytes(data / "origin.txt", utf16_with_bom(windows + "\r\n"));
        write_bytes(prefix() / "drive_c" / program_folder / terminal_exe_name(platform), "MZ");
        return data;
    }

    // A process running the Windows program path, as Wine shows it.
    void run_process(int pid, const std::string& windows_exe) {
        const fs::path dir = proc() / std::to_string(pid);
        write_bytes(dir / "cmdline", windows_exe + std::string(1, '\0'));
        write_bytes(dir / "environ", "WINEPREFIX=" + prefix().string() + std::string(1, '\0'));
    }

    void add_window(const std::string& id, int pid) {
        std::ofstream(folder_ / "windows", std::ios::app) << id << "  0 " << pid << " host MetaTrader\n";
    }

    SetupEnv env() const {
        SetupEnv e;
        e.wine_prefixes = {prefix(), prefix()};
        e.proc_root = proc();
        e.hosts_path = hosts();
        e.payload_dir = payload();
        e.wine = (tools() / "wine").string();
        e.wmctrl = (tools() / "wmctrl").string();
        e.pkexec = (tools() / "pkexec").string();
        e.has_display = true;
        e.pause = [](std::chrono::milliseconds) {};
        e.today = [] { return std::string("20250301"); };
        return e;
    }

private:
    vostrel::testing::TempFolder folder_;
};

}  // namespace vostrel::ea_setup::testing
