// Command-line face of the workspace commands, so that the interface's storage
// code can be tested in Node against the very code the window runs.
//
//   ws-runner <command>   one JSON argument object on stdin, one answer line on stdout
//   ws-runner --serve     one {"command":..., "args":...} per line until EOF
//
// Every answer is {"ok":true,"value":...} or {"ok":false,"error":"...","code":"...","path":"..."}.

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "workspace_commands.hpp"

namespace ws = folioloom::workspace;
using ws::Json;

namespace {

std::string answerLine(const ws::CommandOutcome& outcome) {
    Json answer = outcome.ok ? Json{{"ok", true}, {"value", outcome.value}}
                             : Json{{"ok", false}, {"error", outcome.error}, {"code", outcome.code}, {"path", outcome.path}};
    // Compact dump keeps each answer on one line; error_handler_t::replace substitutes invalid
    // UTF-8 in error or path text instead of throwing.
    return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

ws::CommandOutcome run(std::string_view command, const Json& args, const ws::EnvironmentLookup& environment) {
    // An empty optional means the name is unknown; that becomes a not-allowed failure naming the
    // command.
    if (auto outcome = ws::runWorkspaceCommand(command, args, environment)) return *std::move(outcome);
    return ws::CommandOutcome::failure("unknown command `" + std::string(command) + "`", "not-allowed");
}

ws::CommandOutcome runRequestLine(const std::string& line, const ws::EnvironmentLookup& environment) {
    // With exceptions off, bad JSON yields a discarded value instead of throwing, so one bad line
    // cannot end the serve loop.
    const Json request = Json::parse(line, nullptr, false);
    if (request.is_discarded() || !request.is_object()) {
        return ws::CommandOutcome::failure("invalid request: expected a JSON object with `command` and `args`", "invalid-args");
    }
    const auto command = request.find("command");
    if (command == request.end() || !command->is_string()) {
        return ws::CommandOutcome::failure("invalid request: `command` missing or not a string", "invalid-args");
    }
    const auto args = request.find("args");
    // Missing args run with an empty object; args of any other type are passed on as they are.
    return run(command->get<std::string>(), args == request.end() ? Json::object() : *args, environment);
}

int serve(const ws::EnvironmentLookup& environment) {
    std::string line;
    while (std::getline(std::cin, line)) {
        // Blank lines, a lone carriage return included, get no answer, so answers stay one per
        // request.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        // Flushed per answer so that a caller blocked on the pipe reads it before sending the next
        // request.
        std::cout << answerLine(runRequestLine(line, environment)) << '\n' << std::flush;
    }
    return 0;
}

int runOnce(std::string_view command, const ws::EnvironmentLookup& environment) {
    const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    ws::CommandOutcome outcome;
    // Empty or whitespace-only input runs the command with an empty object rather than failing to
    // parse.
    if (input.find_first_not_of(" \t\r\n") == std::string::npos) {
        outcome = run(command, Json::object(), environment);
    } else {
        const Json args = Json::parse(input, nullptr, false);
        outcome = args.is_discarded() ? ws::CommandOutcome::failure("invalid arguments: not a JSON value", "invalid-args")
                                      : run(command, args, environment);
    }
    std::cout << answerLine(outcome) << '\n' << std::flush;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one non-empty argument is required; usage errors exit with status 2.
    if (argc != 2 || std::string_view(argv[1]).empty() || std::string_view(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: ws-runner <command> < args.json\n       ws-runner --serve < requests.jsonl\n");
        return 2;
    }
    std::ios::sync_with_stdio(false);
    const ws::EnvironmentLookup environment = ws::processEnvironment();
    const std::string_view mode = argv[1];
    // Any other argument is taken as a command name; the exit status is 0 whether the command
    // succeeded or not, since the outcome goes to stdout.
    return mode == "--serve" ? serve(environment) : runOnce(mode, environment);
}
