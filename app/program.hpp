#pragma once

namespace vostrel::app {

// The whole program: start-up, serving the windows, and the orderly end.
// Returns the process exit status: 0 after a quit, 101 when the start failed,
// 2 for a command line it cannot read.
int run(int argc, char** argv);

}  // namespace vostrel::app
