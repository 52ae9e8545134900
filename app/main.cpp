#include "app/program.hpp"

int main(int argc, char** argv) { return vostrel::app::run(argc, argv); }
