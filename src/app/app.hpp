#pragma once

#include <ostream>

namespace fernway {

// The fernway program: parses the command line, loads the content, runs and prints the timeline
// and a summary to `out`; problems go to `err`. Returns the exit status: 0 when the run did its
// job, 1 when the tour did not reach a world, 2 for bad content or input at start-up, 3 when an
// output cannot be written, 4 when --xr finds no headset, 64 for a wrong command line.
int runFernway(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace fernway
