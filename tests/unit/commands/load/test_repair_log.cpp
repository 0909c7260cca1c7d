// Collecting the reader's messages: the pieces of a line joined, the lines
// of one repair kept together, each header notice and each shortfall of
// the data on its own, the reason for a refusal apart, and a bound on what
// is kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "repair_log.h"

namespace {

// One call of the reader: a text may be part of a line, a whole line or several lines, and the
// channel tells what kind of text it is.
struct Piece {
  int channel;
  const char *text;
};

// Sends the pieces through the reporter, as the reader does, and returns what was kept. The texts
// and the refusal are copied out before the log is released. The check of total against the size
// holds only while no more than REPAIR_LOG_KEEP messages come in.
std::vector<std::string> Collected(const std::vector<Piece> &pieces, std::string *refusal = NULL) {
  RepairLog log;
  RepairLogInit(&log);
  DataFileReporter r = RepairLogReporter(&log);
  for (const Piece &p : pieces) DataFileReporterWrite(&r, p.channel, p.text);
  // Finishing closes the message still being gathered. Without it the last one, which no later
  // text follows, could be missing.
  RepairLogFinish(&log);
  std::vector<std::string> out(log.messages, log.messages + log.count);
  if (refusal) *refusal = log.refusal;
  EXPECT_EQ((long long)out.size(), log.total);
  RepairLogRelease(&log);
  return out;
}

const int ERR = DATAFILE_STDERR, OUT = DATAFILE_STDOUT, SHORT = DATAFILE_SHORTFALL;

}  // namespace

TEST(RepairLog, GroupsTheReadersTextsIntoMessages) {
  struct Case {
    const char *what;
    std::vector<Piece> pieces;
    std::vector<std::string> messages;
  } cases[] = {
      {"pieces of a line and the lines of one repair",
       {{ERR, "Read Ascii Column Data:  "},
        {ERR, "No points found in variable ``b''.\n"},
        {ERR, "       Initializing all points to to 0.0\n"}},
       {"Read Ascii Column Data:  No points found in variable ``b''.\n       Initializing all points to to 0.0"}},
      {"two repairs in a row",
       {{ERR, "Read Ascii Column Data: Warning.. extra points \n"},
        {ERR, "   in variable a are being dropped!.\n"},
        {ERR, "Read Ascii Column Data: Warning.. extra points \n"},
        {ERR, "   in variable a are being dropped!.\n"}},
       {"Read Ascii Column Data: Warning.. extra points \n   in variable a are being dropped!.",
        "Read Ascii Column Data: Warning.. extra points \n   in variable a are being dropped!."}},
      {"each notice of the header is a message",
       {{OUT, ": Unknown keyword '#' in data file\n"},
        {OUT, "case N\n"},
        {ERR, "Read Ascii Col Data: found variable not in header.\n"},
        {ERR, "Creating new variable: c\n"}},
       {": Unknown keyword '#' in data file", "case N",
        "Read Ascii Col Data: found variable not in header.\nCreating new variable: c"}},
      {"several lines in one text, the last without its newline",
       {{ERR, "Read Ascii Col Data: Ignoring the following line: \n   -->$VAR x\nThis is"}, {ERR, " not implemented"}},
       {"Read Ascii Col Data: Ignoring the following line: \n   -->$VAR x\nThis is not implemented"}},
      {"a repair after a notice opens a message of its own",
       {{OUT, "case N\n"}, {ERR, "   warning:  Ignoring data!\n"}},
       {"case N", "   warning:  Ignoring data!"}},
      {"each shortfall of the data is a message of its own",
       {{ERR, "   warning:  Ignoring data!\n"}, {SHORT, "line 8 goes on\n"}, {SHORT, "3 of the 4 frames\n"}},
       {"   warning:  Ignoring data!", "line 8 goes on", "3 of the 4 frames"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A newline inside a message is kept and the one that ends it is dropped. In the first case
    // three pieces become one message of two lines: the first two pieces share a line, and the
    // third continues the same repair.
    EXPECT_EQ(c.messages, Collected(c.pieces));
  }
}

TEST(RepairLog, KeepsTheRefusalApart) {
  std::string refusal;
  // The refusal is not among the messages, nor does it count in the total, which Collected
  // compares with their number.
  EXPECT_TRUE(Collected({{OUT, "case N\n"}, {DATAFILE_REFUSAL, "the header does not end"}}, &refusal) ==
              std::vector<std::string>{"case N"});
  EXPECT_EQ("the header does not end", refusal);
}

TEST(RepairLog, KeepsTheFirstMessagesAndCountsTheRest) {
  RepairLog log;
  RepairLogInit(&log);
  // Every message comes in two pieces, so the bound has to count whole messages and not calls or
  // lines.
  for (int i = 0; i < REPAIR_LOG_KEEP + 500; i++) {
    RepairLogTake(&log, ERR, "Read Ascii Column Data: Warning.. extra points \n");
    RepairLogTake(&log, ERR, "   in variable a are being dropped!.\n");
  }
  RepairLogFinish(&log);
  EXPECT_EQ(REPAIR_LOG_KEEP + 500, log.total);
  // The one beyond REPAIR_LOG_KEEP is the closing note, which total does not count. The message
  // just before it must still have both its lines.
  ASSERT_EQ(REPAIR_LOG_KEEP + 1, log.count);
  EXPECT_STREQ("Read Ascii Column Data: Warning.. extra points \n   in variable a are being dropped!.",
               log.messages[REPAIR_LOG_KEEP - 1]);
  // The number in the note is the total less those kept: REPAIR_LOG_KEEP + 500 - REPAIR_LOG_KEEP =
  // 500.
  EXPECT_STREQ("(500 more messages of the reader are not listed)", log.messages[REPAIR_LOG_KEEP]);
  RepairLogRelease(&log);
}
