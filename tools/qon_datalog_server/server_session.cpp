/*
 * Runs the request loop of one client connection. serveClient reads a frame, decodes it as a
 * header and passes it to answer, which picks a handler; a handler's false ends the connection.
 * The selection that storeSelection keeps under a set number is what sendData later looks up, so a
 * client has to send it before asking for that set's data. The Session belongs to one thread,
 * while the configuration is shared with the other clients and only read.
 */
#include "server_session.h"

#include <stdio.h>
#include <unistd.h>

#include <map>

#include "server_wire.h"

namespace {

struct Session {
  int fd;
  WireReader &in;
  const ServerConfig &config;
  int number;
  // Each selection holds one byte per variable, indexed as in config.variables; any nonzero byte
  // selects.
  std::map<int32_t, std::vector<unsigned char>> selections;  // by set number
  // Counts over all sets of the connection together, not per set.
  uint64_t replies;
};

void note(const Session &s, const char *what, int32_t param) {
  if (s.config.verbose) fprintf(stderr, "qon_datalog_server: client %d: %s %d\n", s.number, what, param);
}

// Sends a header with the variable count, then for each variable a 16-byte record and, if it is
// named, a frame with the name. The name length includes the terminating zero, so "ab" is
// announced as 3.
bool sendVariables(Session &s) {
  const std::vector<ServedVariable> &vars = s.config.variables;
  if (!writeFrame(s.fd, encodeHeader(WIRE_VARS, 0, (uint32_t)vars.size()))) return false;
  for (size_t i = 0; i < vars.size(); i++) {
    const ServedVariable &v = vars[i];
    uint32_t nameLength = v.name.empty() ? 0 : (uint32_t)v.name.size() + 1;
    std::vector<unsigned char> record;
    putLE32(record, (uint32_t)i);
    putLE32(record, (uint32_t)v.type);
    putLE32(record, nameLength);
    putLE32(record, 0);
    if (!writeFrame(s.fd, record)) return false;
    if (nameLength && !writeFrame(s.fd, (const unsigned char *)v.name.c_str(), nameLength)) return false;
  }
  return true;
}

// The selection is the frame right after the header, so it must be read here or the loop would
// take it for the next request. A later selection for the same set replaces the earlier one.
bool storeSelection(Session &s, const WireHeader &h) {
  std::vector<unsigned char> selection;
  if (!readFrame(s.in, selection)) return false;
  s.selections[h.param] = selection;
  return true;
}

bool sendData(Session &s, const WireHeader &h) {
  std::map<int32_t, std::vector<unsigned char>>::const_iterator found = s.selections.find(h.param);
  const std::vector<ServedVariable> &vars = s.config.variables;
  // Taken once, so that all values of a reply belong to the same instant.
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - s.config.started).count();
  std::vector<unsigned char> payload;
  bool any = false;
  if (found != s.selections.end()) {
    const std::vector<unsigned char> &selected = found->second;
    // No value takes more than 8 bytes, so the payload never has to grow.
    payload.reserve(8 * selected.size());
    // Variables beyond a short selection count as not selected, and surplus bytes of a long one
    // are ignored.
    for (size_t i = 0; i < selected.size() && i < vars.size(); i++) {
      if (!selected[i]) continue;
      // Counted once per reply and before its first value is computed, so a count signal starts at
      // 1.
      if (!any) s.replies++;
      any = true;
      appendValue(payload, vars[i], signalValue(vars[i], (int)i, seconds, s.replies));
    }
  }
  if (!any) return writeFrame(s.fd, encodeHeader(WIRE_NO_DATA, h.param, 0));
  std::vector<unsigned char> header = encodeHeader(WIRE_DATA, h.param, (uint32_t)payload.size());
  // If only variables with unknown type codes are selected, the reply is a WIRE_DATA header with
  // count 0 and no payload frame.
  if (payload.empty()) return writeFrame(s.fd, header);
  return writeFrames(s.fd, header, payload);
}

bool answer(Session &s, const WireHeader &h) {
  switch (h.type) {
    case WIRE_SETUP:
      note(s, "setup", h.param);
      return true;
    case WIRE_REQUEST_VARS:
      note(s, "variable list", h.param);
      return sendVariables(s);
    case WIRE_RECORD:
      note(s, "selection for set", h.param);
      return storeSelection(s, h);
    case WIRE_REQUEST_DATA:
      return sendData(s, h);
    default:
      note(s, "ignored message type", h.type);
      return true;
  }
}

}  // namespace

void serveClient(int fd, const ServerConfig &config, int clientNumber) {
  // The parentheses zero the reader, so start equals end and nothing counts as read ahead.
  WireReader *in = new WireReader();
  in->fd = fd;
  Session s = {fd, *in, config, clientNumber, {}, 0};
  if (config.verbose) fprintf(stderr, "qon_datalog_server: client %d connected\n", clientNumber);
  std::vector<unsigned char> frame;
  while (readFrame(*in, frame) && answer(s, decodeHeader(frame))) {
  }
  close(fd);
  delete in;
  if (config.verbose) fprintf(stderr, "qon_datalog_server: client %d gone\n", clientNumber);
}
