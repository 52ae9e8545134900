#include "app/program_commands.hpp"

namespace vostrel::app {

void register_program_commands(CommandDispatcher& dispatcher, ProgramServices services) {
    // Ends the program as the tray's Quit does; the answer goes out before the
    // page server closes.
    dispatcher.register_handler("quit_app", [&quit = services.quit](const CommandContext&, const nlohmann::json&)
                                                -> Result<AnswerJson> {
        quit.request("the quit command");
        return AnswerJson(nullptr);
    });
}

}  // namespace vostrel::app
