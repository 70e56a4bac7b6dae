/*
 * Passes the arguments and standard streams on; `runFernway` gives the exit code.
 */
#include <iostream>

#include "app/app.hpp"

int main(int argc, char** argv) { return fernway::runFernway(argc, argv, std::cout, std::cerr); }
