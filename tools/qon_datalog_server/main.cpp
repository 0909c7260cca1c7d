// qon_datalog_server: the reference data-log server. It logs a few typed
// variables, generated or replayed from a dataset file, and answers the
// data-log protocol for many clients at once, on one thread.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "server_loop.h"
#include "server_session.h"
#include "tool_options.h"

// Turns the command line into a ServerConfig, which holds the variables to serve, and an Options,
// which holds the port, address and loop limits, then opens a listening socket and hands all of it
// to ServeClients. parseArguments feeds the values from ReadOptions to takeOption one by one, and
// the first that fails ends the run with status 2. The socket is opened before goToBackground
// forks, so a bad address or a busy port still reaches the caller's terminal as status 1. Serving
// ends when ServeClients returns, after which the listener is closed.
static const char usage_text[] =
    "usage: qon_datalog_server [options] [NAME:TYPE[:SIGNAL]]...\n"
    "\n"
    "Serves the data-log protocol on 127.0.0.1 port 5050.\n"
    "  NAME:TYPE[:SIGNAL]  a variable; TYPE is float, int, double or a type code\n"
    "                      (codes other than 0, 1, 2 get no value in data replies);\n"
    "                      SIGNAL is sine (the default; int variables carry 100 sin),\n"
    "                      count (the number of data replies on the connection)\n"
    "                      or a number (a constant). An empty NAME sends no name.\n"
    "  --file PATH         also serve the variables of a dataset file as floats,\n"
    "                      replaying its frames at the file's dt, over and over\n"
    "  --port N            listen on port N (5050)\n"
    "  --bind ADDR         listen on the IPv4 address ADDR (127.0.0.1)\n"
    "  --background        once listening, go to the background and print the\n"
    "                      server's process id; stop it with SIGTERM\n"
    "  --lifetime S        stop by itself after S seconds (0: never, the default)\n"
    "  --max-clients N     serve at most N clients at once (64); one more takes the\n"
    "                      place of the client that has left a message unfinished\n"
    "                      longest, or is closed when none has\n"
    "  --client-timeout S  drop a client that leaves a message unfinished, or its\n"
    "                      replies unread, for S seconds (10; 0: never)\n"
    "  --log PATH          in the background, write messages to PATH\n"
    "  --verbose           report every request on the standard error stream\n"
    "  --help              print this and end\n"
    "A value follows its option, or is given as --option=VALUE; a value that\n"
    "begins with -- must be given so.\n";

// The member initialisers are the defaults that the usage text states, so a change to one must be
// made in both. The loop values are given by position and must follow the field order of
// LoopOptions.
struct Options {
  int port = 5050;
  std::string bind = "127.0.0.1";
  bool background = false;
  std::string log;
  LoopOptions loop = {64, 10, 0};
};

// Ids start at 1, so no option has the id 0. Each one needs a row in optionSpecs and a case in
// takeOption, whose default branch would otherwise parse the option's text as a variable.
enum {
  OPT_FILE = 1,
  OPT_PORT,
  OPT_BIND,
  OPT_BACKGROUND,
  OPT_LIFETIME,
  OPT_LOG,
  OPT_VERBOSE,
  OPT_MAX_CLIENTS,
  OPT_CLIENT_TIMEOUT
};

// The bounds of --port and --max-clients matter beyond the message to the user: takeOption narrows
// both integers to int, and listenOn narrows the port again to 16 bits.
static const OptionSpec optionSpecs[] = {
    {"--file", OPT_FILE, OPTION_TEXT, 0, 0, NULL},
    {"--port", OPT_PORT, OPTION_INTEGER, 1, 65535, NULL},
    {"--bind", OPT_BIND, OPTION_TEXT, 0, 0, NULL},
    {"--background", OPT_BACKGROUND, OPTION_FLAG, 0, 0, NULL},
    {"--lifetime", OPT_LIFETIME, OPTION_SECONDS, 0, 0, NULL},
    {"--log", OPT_LOG, OPTION_TEXT, 0, 0, NULL},
    {"--verbose", OPT_VERBOSE, OPTION_FLAG, 0, 0, NULL},
    {"--max-clients", OPT_MAX_CLIENTS, OPTION_INTEGER, 1, 100000, NULL},
    {"--client-timeout", OPT_CLIENT_TIMEOUT, OPTION_SECONDS, 0, 0, NULL},
};

static const OptionTable optionTable = {"qon_datalog_server", optionSpecs,
                                        (int)(sizeof optionSpecs / sizeof optionSpecs[0])};

// Applies one parsed value. Plain settings overwrite, so the last --port wins, while --file and
// variable arguments append to config.variables and can be mixed and repeated. Returns OPTIONS_OK
// or what ReportUsageError gives for a text that does not parse.
static int takeOption(const OptionValue &v, Options &o, ServerConfig &config) {
  std::string reason;
  switch (v.id) {
    case OPT_FILE:
      if (!loadDatasetVariables(v.text.c_str(), config.variables, reason))
        return ReportUsageError(stderr, optionTable.tool, reason);
      break;
    case OPT_PORT: o.port = (int)v.integer; break;
    case OPT_BIND: o.bind = v.text; break;
    case OPT_BACKGROUND: o.background = true; break;
    case OPT_LIFETIME: o.loop.lifetime = v.seconds; break;
    case OPT_MAX_CLIENTS: o.loop.maxClients = (int)v.integer; break;
    case OPT_CLIENT_TIMEOUT: o.loop.clientTimeout = v.seconds; break;
    case OPT_LOG: o.log = v.text; break;
    case OPT_VERBOSE: config.verbose = true; break;
    default: {
      ServedVariable variable;
      if (!parseVariable(v.text, variable, reason)) return ReportUsageError(stderr, optionTable.tool, reason);
      config.variables.push_back(variable);
    }
  }
  return OPTIONS_OK;
}

// Reading starts at argument 1, past the program name. When ReadOptions returns anything but
// OPTIONS_OK, help included, the loop is skipped and no value is applied, so no dataset file is
// opened.
static int parseArguments(int argc, char **argv, Options &o, ServerConfig &config) {
  std::vector<OptionValue> values;
  int r = ReadOptions(optionTable, argc, argv, 1, &values, stderr);
  for (size_t i = 0; r == OPTIONS_OK && i < values.size(); i++) r = takeOption(values[i], o, config);
  return r;
}

// Returns a listening descriptor that the caller must close, or -1 once the reason has been
// printed.
static int listenOn(const Options &o) {
  struct sockaddr_in addr;
  memset(&addr, 0, sizeof addr);
  addr.sin_family = AF_INET;
  addr.sin_port = htons((uint16_t)o.port);
  if (inet_pton(AF_INET, o.bind.c_str(), &addr.sin_addr) != 1) {
    fprintf(stderr, "qon_datalog_server: not an IPv4 address: %s\n", o.bind.c_str());
    return -1;
  }
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  // Lets a restarted server bind its port again while connections of the previous run are still in
  // TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (fd < 0 || bind(fd, (struct sockaddr *)&addr, sizeof addr) != 0 || listen(fd, 16) != 0) {
    // The message comes before close, which may itself change errno.
    fprintf(stderr, "qon_datalog_server: cannot listen on %s:%d: %s\n", o.bind.c_str(), o.port, strerror(errno));
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// The parent prints the child's process id and leaves; the child keeps the
// listening socket, so that the caller can connect as soon as it has the id.
static void goToBackground(const Options &o) {
  // Output still buffered at the fork would exist in both processes and could be printed twice.
  fflush(stdout);
  pid_t child = fork();
  if (child < 0) {
    perror("qon_datalog_server: fork");
    exit(1);
  }
  if (child > 0) {
    printf("%d\n", (int)child);
    exit(0);
  }
  // A new session detaches the child from the caller's terminal, so closing that terminal does not
  // hang it up.
  setsid();
  int quiet = open("/dev/null", O_RDWR);
  // The working directory is unchanged, so a relative log path is taken from where the tool was
  // started. O_APPEND keeps the messages of earlier runs.
  int log = o.log.empty() ? quiet : open(o.log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // A log that cannot be opened does not stop the server; its messages then go to /dev/null.
  if (log < 0) log = quiet;
  dup2(quiet, 0);
  dup2(log, 1);
  dup2(log, 2);
}

int main(int argc, char **argv) {
  Options o;
  ServerConfig config;
  config.verbose = false;
  int parsed = parseArguments(argc, argv, o, config);
  if (parsed == OPTIONS_HELP) {
    fputs(usage_text, stdout);
    return 0;
  }
  if (parsed != OPTIONS_OK) return 2;
  // Writing to a client that has gone would otherwise kill the whole process, and every other
  // connection with it. With the signal ignored the write fails with EPIPE instead. The setting
  // survives the fork below.
  signal(SIGPIPE, SIG_IGN);
  int listener = listenOn(o);
  if (listener < 0) return 1;
  // Set before the fork, so the background child inherits the same starting point.
  config.started = std::chrono::steady_clock::now();
  if (o.background) goToBackground(o);
  // In the background standard error has already been redirected, so this line goes to the log, or
  // nowhere without one.
  fprintf(stderr, "qon_datalog_server: listening on %s:%d with %zu variables\n", o.bind.c_str(), o.port,
          config.variables.size());

  ServeClients(listener, config, o.loop);
  fprintf(stderr, "qon_datalog_server: lifetime over\n");
  close(listener);
  return 0;
}
