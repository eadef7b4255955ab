#pragma once

namespace folioloom::app {

// The whole life of the process: context, services, data directory, window,
// event loop. Returns the exit status.
int runHost(int argc, char** argv);

}  // namespace folioloom::app
