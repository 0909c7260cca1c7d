// The datalog_client command's operations on the module state, against a
// scripted server on port 5050 of a loopback address of its own.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include "datalog_logic.h"
#include "datalog_peer.h"
#include "log_capture.h"
#include "wait_settings.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// The user pointer is the std::string handed to datalogModuleInit. Text is appended, so a test
// compares all that was printed since the string was last cleared.
void keepConsole(void *user, const char *text) { *(std::string *)user += text; }

// Builds a server's variable list: a type 1 header with the count, then for each name a record and
// a text frame. The record's length counts the ending zero, so "alpha" gives 6; a null name gives
// length 0 and no text frame.
Bytes floatVars(std::initializer_list<const char *> names, int type = 0) {
  Bytes out = frame(header(1, 0, (uint32_t)names.size()));
  for (const char *n : names) {
    uint32_t length = n ? (uint32_t)strlen(n) + 1 : 0;
    out = cat({out, frame(nameRecord(0, type, length))});
    if (n) out = cat({out, frame(text(n))});
  }
  return out;
}

// Two frames without data, the setup and the request for the variable list, each a 4-byte length
// and a 24-byte header: 2 * 28 = 56.
const size_t setupAndVars = 56;
// A 28-byte header frame, then a frame of 4 length bytes and one flag byte for each variable: 35
// bytes for 3 variables.
size_t selectionBytes(size_t n) { return 32 + n; }

// One test's server, module and collected output. A test queues its whole script with expect and
// reply before connect starts the peer.
struct Command {
  ScriptedPeer peer;
  std::string host;
  std::string console;
  DatalogModule module;
  DatalogError error;

  Command() {
    datalogModuleInit(&module, keepConsole, &console);
    // Tests print this text in their failure messages even when no call has set it, so it has to
    // start as a valid empty string.
    memset(error.text, 0, sizeof error.text);
    // The command always uses port 5050: each test takes an address of
    // its own for it.
    for (int i = 0; i < 20 && host.empty(); i++) {
      // An address on which the port cannot be opened is passed over for another random one, up to
      // 20 times.
      std::string candidate = randomLoopback();
      if (peer.listen(candidate.c_str(), DATALOG_PORT)) host = candidate;
    }
    // The ASSERT macros return from the function, which a constructor does not allow, so a test
    // without an address is marked failed but still runs on.
    EXPECT_FALSE(host.empty());
  }
  ~Command() {
    // The release comes before finish because a script that ends in readUntilClosed waits for the
    // client's side to close. A test may have made either call already, so both have to bear being
    // repeated.
    datalogModuleRelease(&module);
    peer.finish();
    EXPECT_TRUE(peer.complete()) << "the client sent less than the script expects";
  }
  // Starts the script and connects; the library's own output is dropped.
  int connect() {
    peer.start();
    quiet();
    int r = datalogConnect(&module, host.c_str(), &error);
    loud();
    return r;
  }
  void quiet() {
    // The capture redirects the file descriptor, so text still in stdio's buffer would otherwise
    // land in the captured output.
    fflush(stdout);
    CaptureStdout();
    CaptureStderr();
  }
  // Ends what quiet began and returns the captured stdout. The two must come in pairs, since gtest
  // refuses a second capture while one is running. The flush brings the library's buffered output
  // into the capture before it is read.
  std::string loud() {
    fflush(stdout);
    std::string out = GetCapturedStdout();
    GetCapturedStderr();
    return out;
  }
  // A failing datalogGet fails the test here, so callers need only compare the values, one for
  // each variable of the server, selected or not.
  std::vector<double> get(bool *fresh = NULL) {
    qonRTArray<double> values;
    quiet();
    int r = datalogGet(&module, values, &error, fresh);
    loud();
    EXPECT_EQ(r, 0) << error.text;
    return std::vector<double>(values.elements(), values.elements() + values.size());
  }
  int record(double number, double flag) {
    quiet();
    int r = datalogRecord(&module, number, flag, &error);
    loud();
    return r;
  }
  // A literal 0 as first argument would fit this overload and the one taking a double equally well
  // and not compile; write 0.0 for the number.
  int record(const char *name, double flag) {
    quiet();
    int r = datalogRecordNamed(&module, name, flag, &error);
    loud();
    return r;
  }
};

TEST(DatalogCommand, ConnectListsTheVariables) {
  Command c;
  c.peer.expect(setupAndVars);
  // The nameless record stands in the middle so that "c" is read correctly only if the client
  // expects no text frame for it.
  c.peer.reply(floatVars({"alpha", nullptr, "c"}));
  ASSERT_EQ(c.connect(), 0) << c.error.text;
  EXPECT_EQ(c.console, "Connected\n3 variables logged...\n");
  EXPECT_EQ(c.module.variableCount, 3);
  qonRTArray<const char *> names;
  ASSERT_EQ(datalogVariableNames(&c.module, names, &c.error), 0);
  ASSERT_EQ(names.size(), 3);
  EXPECT_STREQ(names[0], "alpha");
  EXPECT_STREQ(names[1], "") << "a record without name gives an empty row";
  EXPECT_STREQ(names[2], "c");
}

TEST(DatalogCommand, RecordAndGetPlaceValuesByVariable) {
  Command c;
  c.peer.expect(setupAndVars);
  c.peer.reply(floatVars({"a", "b", "c"}));
  c.peer.expect(selectionBytes(3) + 28);
  // The reply carries 4 bytes, the one selected float, and get has to put it in the second of
  // three places. The expected value is (double)0.1f because widening the float does not give the
  // double 0.1.
  c.peer.reply(cat({frame(header(8, 1, 4)), frame(floatBytes(0.1f))}));
  // Deselecting the last one sends the zero selection, and gets read 0.
  c.peer.expect(selectionBytes(3) + 28);
  c.peer.reply(frame(header(9, 1, 0)));
  // Reading on until the client closes puts any extra frame into the sent bytes, where the
  // comparison at the end would show it.
  c.peer.readUntilClosed();
  ASSERT_EQ(c.connect(), 0);
  ASSERT_EQ(c.record(2, 1), 0) << c.error.text;
  EXPECT_EQ(c.get(), (std::vector<double>{0, (double)0.1f, 0}));
  // The number is cut to a whole one, so 2.9 means variable 2, and a flag of -0.5 deselects.
  ASSERT_EQ(c.record(2.9, -0.5), 0) << c.error.text;
  EXPECT_EQ(c.get(), (std::vector<double>{0, 0, 0}));
  datalogDisconnect(&c.module);
  Bytes sent = c.peer.finish();
  Bytes selected = cat({frame(header(4, 1, 3)), frame(Bytes{0, 1, 0})});
  Bytes none = cat({frame(header(4, 1, 3)), frame(Bytes{0, 0, 0})});
  Bytes request = frame(header(6, 1, 0, 24, 1));
  EXPECT_EQ(Bytes(sent.begin() + setupAndVars, sent.end()), cat({selected, request, none, request}));
}

TEST(DatalogCommand, GetAfterRecordWithNoDataReadsZero) {
  Command c;
  c.peer.expect(setupAndVars);
  c.peer.reply(floatVars({"a", "b"}));
  // Each record sends the complete selection, so two of them and one data request make 2 * 34 + 28
  // = 96 bytes.
  c.peer.expect(2 * selectionBytes(2) + 28);
  c.peer.reply(cat({frame(header(8, 1, 8)), frame(cat({floatBytes(3), floatBytes(4)}))}));
  c.peer.expect(selectionBytes(2) + 28);
  c.peer.reply(frame(header(9, 1, 0)));
  ASSERT_EQ(c.connect(), 0);
  ASSERT_EQ(c.record(1, 1), 0);
  ASSERT_EQ(c.record(2, 1), 0);
  EXPECT_EQ(c.get(), (std::vector<double>{3, 4}));
  // Variable 2 is selected already, yet record sends the selection again and starts new buffers,
  // which drops the 3 and 4 read before.
  ASSERT_EQ(c.record(2, 1), 0);
  EXPECT_EQ(c.get(), (std::vector<double>{0, 0})) << "the rebuilt ring buffers start at zero";
}

TEST(DatalogCommand, UnknownTypeReadsZeroAndShiftsNothing) {
  Command c;
  c.peer.expect(setupAndVars);
  c.peer.reply(cat({frame(header(1, 0, 3)), frame(nameRecord(0, 5, 0)), frame(nameRecord(1, 2, 2)), frame(text("d")),
                    frame(nameRecord(2, 1, 2)), frame(text("i"))}));
  c.peer.expect(3 * selectionBytes(3) + 28);
  // Three variables are selected but the data is 12 bytes, 8 for the double and 4 for the int. The
  // variable of type 5 takes no bytes, so the double is read from the start.
  c.peer.reply(cat({frame(header(8, 1, 12)), frame(cat({doubleBytes(2.5), le32(9)}))}));
  ASSERT_EQ(c.connect(), 0);
  for (int i = 1; i <= 3; i++) ASSERT_EQ(c.record(i, 1), 0) << c.error.text;
  EXPECT_EQ(c.get(), (std::vector<double>{0, 2.5, 9}));
}

TEST(DatalogCommand, ErrorsWithoutConnectionOrSelection) {
  Command c;
  qonRTArray<double> values;
  qonRTArray<const char *> names;
  EXPECT_EQ(datalogGet(&c.module, values, &c.error), -1);
  EXPECT_STREQ(c.error.text, "Not connected to a data-log server");
  EXPECT_EQ(datalogVariableNames(&c.module, names, &c.error), -1);
  EXPECT_STREQ(c.error.text, "Not connected to a data-log server");
  EXPECT_EQ(c.record(1, 1), -1);
  EXPECT_STREQ(c.error.text, "Not connected to a data-log server");
  EXPECT_EQ(datalogConnect(&c.module, NULL, &c.error), -1);
  EXPECT_STREQ(c.error.text, "Host name must be text");
  datalogDisconnect(&c.module);  // nothing to end: no error

  c.peer.expect(setupAndVars);
  c.peer.reply(floatVars({"a", "b"}));
  ASSERT_EQ(c.connect(), 0);
  EXPECT_EQ(datalogGet(&c.module, values, &c.error), -1);
  EXPECT_STREQ(c.error.text, "No selection has been sent; use record first");
  // With two variables, 0.99 is cut to 0 and 3.0 is one too many. NaN, infinity and 1e300 have no
  // int value and converting them is undefined in C++, so the range has to be checked on the
  // double.
  for (double n : {0.0, 0.99, 3.0, -1.0, (double)NAN, (double)INFINITY, 1e300}) {
    EXPECT_EQ(c.record(n, 1), -1) << n;
    EXPECT_STREQ(c.error.text, "Variable number outside 1 to 2");
  }
}

// A name finds its variable as the dataset reader does: the same name
// first, then one that differs in case only; a padded row of get_vars
// finds the name without its blanks. Each found variable is selected and
// deselected again.
TEST(DatalogCommand, RecordByName) {
  Command c;
  // "Knee_Angle" equals no name exactly, so the first match without case, index 2, wins over index
  // 3. Only blanks at the end are dropped: " hip" finds nothing, while "   " becomes empty and
  // finds the nameless variable. Part of a name, such as "hi", does not match.
  const struct {
    const char *name;
    int index;  // from 0; -1 for none
  } cases[] = {
      {"knee_angle", 2}, {"KNEE_ANGLE", 3}, {"Knee_Angle", 2}, {"knee", 1}, {"x", 4},     {"X", 5},
      {"hip  ", 0},      {"HIP ", 0},       {"", 6},           {"   ", 6}, {"ankle", -1}, {"hi", -1},
      {"hip_", -1},      {" hip", -1},
  };
  // Must equal the number of names in the reply below, as it sets the length of the selections
  // expected.
  const int n = 7;
  size_t found = 0;
  for (const auto &k : cases) found += k.index >= 0;
  c.peer.expect(setupAndVars);
  c.peer.reply(floatVars({"hip", "Knee", "knee_angle", "KNEE_ANGLE", "x", "X", nullptr}));
  // Ten cases find a variable, and each sends two selections of 39 bytes: 780 bytes. The failing
  // names must send nothing.
  c.peer.expect(2 * found * selectionBytes(n));
  ASSERT_EQ(c.connect(), 0);
  Bytes expected, none(n, 0);
  for (const auto &k : cases) {
    if (k.index < 0) {
      EXPECT_EQ(c.record(k.name, 1), -1) << k.name;
      EXPECT_EQ(std::string(c.error.text), std::string("The server logs no variable named '") + k.name + "'");
      EXPECT_EQ(c.error.kind, DATALOG_ERROR_UNKNOWN_VARIABLE);
      continue;
    }
    EXPECT_EQ(c.record(k.name, 1), 0) << k.name << ": " << c.error.text;
    EXPECT_EQ(c.record(k.name, 0), 0) << k.name;
    Bytes one = none;
    // Exactly one flag is set because the case before has deselected its variable again.
    one[k.index] = 1;
    expected = cat({expected, frame(header(4, 1, n)), frame(one), frame(header(4, 1, n)), frame(none)});
  }
  datalogDisconnect(&c.module);
  Bytes sent = c.peer.finish();
  EXPECT_EQ(Bytes(sent.begin() + setupAndVars, sent.end()), expected);
  datalogModuleRelease(&c.module);
  EXPECT_EQ(datalogRecordNamed(&c.module, "hip", 1, &c.error), -1);
  EXPECT_STREQ(c.error.text, "Not connected to a data-log server");
  EXPECT_EQ(c.error.kind, DATALOG_ERROR_NOT_CONNECTED);
}

TEST(DatalogCommand, HostNotFoundKeepsTheConnection) {
  Command c;
  c.peer.expect(setupAndVars);
  c.peer.reply(floatVars({"a"}));
  ASSERT_EQ(c.connect(), 0);
  DataLogClient *before = c.module.client;
  // A DNS label holds at most 63 characters and .invalid is reserved, so this name cannot be found
  // on any network.
  std::string missing = std::string(70, 'x') + ".invalid";
  EXPECT_EQ(datalogConnect(&c.module, missing.c_str(), &c.error), -1);
  EXPECT_EQ(std::string(c.error.text), "Unable to find hostname for " + missing + "\n");
  // The host is looked up before the old connection is given up, so the same client object must
  // still be there.
  EXPECT_EQ(c.module.client, before);
  EXPECT_EQ(c.module.variableCount, 1);
}

TEST(DatalogCommand, NothingListeningLeavesNoConnection) {
  Command c;
  c.peer.stopListening();
  c.console.clear();
  c.quiet();
  // Empties the log, so that the check below sees what this connect wrote and nothing earlier.
  takeLog();
  // A refused connection is not an error of the command: it returns 0 and reports on the console,
  // so a caller has to look at module.client to know.
  EXPECT_EQ(datalogConnect(&c.module, c.host.c_str(), &c.error), 0);
  EXPECT_EQ(c.loud(), "addr:" + c.host + " port:5050\n");
  EXPECT_EQ(c.console, "Unable to connect\n");
  // rfind from position 0 tests the start of the text only; what follows it depends on the system.
  EXPECT_EQ(takeLog().rfind("connect error. ", 0), 0u);
  EXPECT_EQ(c.module.client, nullptr);
  EXPECT_EQ(c.module.variableCount, 0);
}

TEST(DatalogCommand, VariableListFailureLeavesTheClientConnected) {
  Command c;
  c.peer.expect(setupAndVars);
  // Type 9, the "no data" answer, comes where the type 1 list is due.
  c.peer.reply(frame(header(9, 0, 0)));
  EXPECT_EQ(c.connect(), -1);
  EXPECT_STREQ(c.error.text, "Unable to receive variable list\n");
  EXPECT_EQ(c.console, "Connected\n");
  EXPECT_NE(c.module.client, nullptr);
  EXPECT_EQ(c.module.variableCount, 0);
}

}  // namespace

namespace {

TEST(DatalogCommand, FreshOnlyWhenThisGetStoredNewValues) {
  // Declared before the Command so that it is destroyed after it, and the short time-out still
  // holds while the module is released.
  ScopedTimeout timeout(0.3);
  Command c;
  c.peer.expect(setupAndVars);
  c.peer.reply(floatVars({"a", "b"}));
  c.peer.expect(selectionBytes(2) + 28);
  c.peer.reply(cat({frame(header(8, 1, 4)), frame(floatBytes(6))}));
  c.peer.expect(28);
  c.peer.reply(frame(header(9, 1, 0)));
  c.peer.expect(28);
  c.peer.reply(cat({frame(header(8, 1, 4)), frame(floatBytes(7))}));
  c.peer.expect(28);  // never answered
  c.peer.readUntilClosed();
  ASSERT_EQ(c.connect(), 0);
  ASSERT_EQ(c.record(2, 1), 0);
  // The gets run in this order on one connection, each from the state the last one left. The
  // fourth waits out the 0.3 seconds and takes the connection down, so the fifth has no request in
  // the script. Values stay as they were when nothing new comes.
  const struct {
    const char *what;
    double b;
    bool fresh;
  } gets[] = {
      {"a data reply", 6, true},
      {"no data", 6, false},
      {"a data reply again", 7, true},
      {"a reply given up", 7, false},
      {"a connection that is down", 7, false},
  };
  for (const auto &g : gets) {
    // Starts as the opposite of what is expected, so a get that leaves it unset fails.
    bool fresh = !g.fresh;
    EXPECT_EQ(c.get(&fresh), (std::vector<double>{0, g.b})) << g.what;
    EXPECT_EQ(fresh, g.fresh) << g.what;
  }
  EXPECT_FALSE(c.module.client->connected());
}

TEST(DatalogCommand, AVariableListThatNeverComesIsAnError) {
  ScopedTimeout timeout(0.3);
  Command c;
  c.peer.expect(setupAndVars);
  c.peer.readUntilClosed();
  int64_t start = PeerWaitNowUs();
  EXPECT_EQ(c.connect(), -1);
  // The 0.3 second time-out plus 2 seconds for a slow machine.
  EXPECT_LT(SecondsSince(start), 2.3);
  EXPECT_STREQ(c.error.text, "Unable to receive variable list\n");
  EXPECT_EQ(c.console, "Connected\n");
  ASSERT_NE(c.module.client, nullptr);
  EXPECT_FALSE(c.module.client->connected());
  EXPECT_EQ(c.module.variableCount, 0);
}

TEST(DatalogCommand, RecordOnAConnectionThatIsDownFailsAtOnce) {
  ScopedTimeout timeout(0.3);
  Command c;
  c.peer.expect(setupAndVars);
  c.peer.reply(floatVars({"a"}));
  c.peer.expect(selectionBytes(1) + 28);
  c.peer.readUntilClosed();
  ASSERT_EQ(c.connect(), 0);
  ASSERT_EQ(c.record(1, 1), 0);
  c.get();  // given up: the connection goes down
  int64_t start = PeerWaitNowUs();
  EXPECT_EQ(c.record(1, 0), -1);
  EXPECT_STREQ(c.error.text, "Error");
  // The limit lies below the 0.3 second time-out, so a record that waited for the peer would fail
  // here.
  EXPECT_LT(SecondsSince(start), 0.1);
}

TEST(DatalogCommand, TimeoutTakesPositiveSecondsOrInfinity) {
  // Sets the time-out to the value it already has, so that its end puts that value back after the
  // changes below.
  ScopedTimeout keep(PeerWaitTimeout());
  DatalogError error;
  double previous = 0;
  ASSERT_EQ(datalogSetTimeout(2.5, &previous, &error), 0);
  EXPECT_EQ(datalogTimeout(), 2.5);
  ASSERT_EQ(datalogSetTimeout(INFINITY, &previous, &error), 0);
  EXPECT_EQ(previous, 2.5);
  ASSERT_EQ(datalogSetTimeout(0.001, &previous, &error), 0);
  EXPECT_EQ(previous, INFINITY);
  for (double refused : {0.0, -0.0, -1.0, (double)-INFINITY, (double)NAN}) {
    memset(error.text, 0, sizeof error.text);
    // A value no call here would give back, to show that a refused setting leaves the output
    // alone.
    previous = 99;
    EXPECT_EQ(datalogSetTimeout(refused, &previous, &error), -1) << refused;
    EXPECT_STREQ(error.text, "The time-out is a positive number of seconds, or Inf to wait for ever");
    EXPECT_EQ(previous, 99) << "nothing given back";
    EXPECT_EQ(datalogTimeout(), 0.001) << "the setting stays";
  }
}

}  // namespace
