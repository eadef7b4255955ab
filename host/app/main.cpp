/*
 * Process entry point; runHost's result becomes the exit status.
 */
#include "host_run.hpp"

int main(int argc, char** argv) { return folioloom::app::runHost(argc, argv); }
