#pragma once
// The commands the program itself answers, independent of any feature.

#include "app/command_dispatcher.hpp"
#include "app/quit.hpp"

namespace vostrel::app {

struct ProgramServices {
    QuitRequest& quit;
};

void register_program_commands(CommandDispatcher& dispatcher, ProgramServices services);

}  // namespace vostrel::app
