#pragma once
// A window is a page of the page server. Opening one means handing its
// address to the desktop's browser when there is a desktop, and printing it.

#include <string>

namespace vostrel::app {

struct Desktop {
    bool available;  // a graphical session we may open a browser in
};

// No desktop when started headless or when no display is reachable.
Desktop detect_desktop(bool headless);

// Prints the address on standard output (never into the log files: it carries
// a launch code) and opens it with xdg-open when there is a desktop.
void open_window_address(const Desktop& desktop, const std::string& label, const std::string& address);

}  // namespace vostrel::app
