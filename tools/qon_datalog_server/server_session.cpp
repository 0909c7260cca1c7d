/*
 * Turns the bytes a client sends into queued reply frames. receive() cuts whole frames out of in_
 * and hands each to answer(), or to storeSelection() when the frame before it announced a
 * selection. Replies gather in out_ until the caller reports through sent() how much has left. The
 * selections kept by set number decide which values a later data request returns.
 */
#include "server_session.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "server_wire.h"

// Sets a client may hold selections for at once: the client of this
// project uses one.
enum { SESSION_SETS = 8 };

ServerSession::ServerSession(const ServerConfig &config, int number)
    : config_(config), number_(number), outStart_(0), selectionDue_(false), selectionParam_(0), replies_(0) {}

ServerSession::~ServerSession() {}

void ServerSession::note(const char *what, int32_t param) const {
  if (config_.verbose) fprintf(stderr, "qon_datalog_server: client %d: %s %d\n", number_, what, param);
}

// `bytes` must not exceed outputSize(). The sent part is skipped first and erased only once it
// passes half the buffer, so small sends do not move the rest each time: of 100 bytes, sending 40
// just sets outStart_ to 40; 20 more make 60, and the last 40 move to the front.
void ServerSession::sent(size_t bytes) {
  outStart_ += bytes;
  if (outStart_ == out_.size()) {
    out_.clear();
    outStart_ = 0;
  } else if (outStart_ > out_.size() / 2) {
    out_.erase(out_.begin(), out_.begin() + (long)outStart_);
    outStart_ = 0;
  }
}

void ServerSession::queueFrame(const unsigned char *data, size_t length) {
  putLE32(out_, (uint32_t)length);
  out_.insert(out_.end(), data, data + length);
}

bool ServerSession::receive(const unsigned char *data, size_t length) {
  in_.insert(in_.end(), data, data + length);
  size_t used = 0;
  while (in_.size() - used >= 4) {
    uint32_t frame = getLE32(in_.data() + used);
    // Checked before the payload has arrived, so a huge length is never waited for. Frames
    // answered earlier in this call are still in in_ here, so the session must not be fed again
    // after false.
    if (frame > WIRE_MAX_FRAME) return false;
    if (in_.size() - used - 4 < frame) break;
    std::vector<unsigned char> payload(in_.begin() + (long)used + 4, in_.begin() + (long)(used + 4 + frame));
    used += 4 + frame;
    // The frame after a WIRE_RECORD header is raw selection bytes, not a header, whatever it
    // contains.
    if (selectionDue_) {
      selectionDue_ = false;
      storeSelection(payload);
    } else {
      answer(payload);
    }
  }
  in_.erase(in_.begin(), in_.begin() + (long)used);
  return true;
}

void ServerSession::sendVariables() {
  const std::vector<ServedVariable> &vars = config_.variables;
  queueFrame(encodeHeader(WIRE_VARS, 0, (uint32_t)vars.size()));
  for (size_t i = 0; i < vars.size(); i++) {
    const ServedVariable &v = vars[i];
    // The length counts the terminating zero: "ab" gives 3. An unnamed variable gives 0 and no
    // name frame follows its record.
    uint32_t nameLength = v.name.empty() ? 0 : (uint32_t)v.name.size() + 1;
    std::vector<unsigned char> record;
    putLE32(record, (uint32_t)i);
    putLE32(record, (uint32_t)v.type);
    putLE32(record, nameLength);
    putLE32(record, 0);
    queueFrame(record);
    if (nameLength) queueFrame((const unsigned char *)v.name.c_str(), nameLength);
  }
}

// A selection names at most the variables served: the rest of it means
// nothing and is not kept.
void ServerSession::storeSelection(const std::vector<unsigned char> &selection) {
  size_t keep = std::min(selection.size(), config_.variables.size());
  if (!selections_.count(selectionParam_)) {
    // Only a new set number can push out another; sending a known set again overwrites it and
    // keeps its place in the order.
    if (selectionOrder_.size() >= SESSION_SETS) {
      selections_.erase(selectionOrder_.front());
      selectionOrder_.erase(selectionOrder_.begin());
    }
    selectionOrder_.push_back(selectionParam_);
  }
  selections_[selectionParam_].assign(selection.begin(), selection.begin() + (long)keep);
}

void ServerSession::sendData(int32_t param) {
  std::map<int32_t, std::vector<unsigned char>>::const_iterator found = selections_.find(param);
  const std::vector<ServedVariable> &vars = config_.variables;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - config_.started).count();
  std::vector<unsigned char> payload;
  bool any = false;
  if (found != selections_.end()) {
    const std::vector<unsigned char> &selected = found->second;
    payload.reserve(8 * selected.size());
    for (size_t i = 0; i < selected.size() && i < vars.size(); i++) {
      if (!selected[i]) continue;
      // Counted once per reply, before its first value, so all values of one reply are computed
      // with the same count.
      if (!any) replies_++;
      any = true;
      appendValue(payload, vars[i], signalValue(vars[i], (int)i, seconds, replies_));
    }
  }
  if (!any) {
    queueFrame(encodeHeader(WIRE_NO_DATA, param, 0));
    return;
  }
  queueFrame(encodeHeader(WIRE_DATA, param, (uint32_t)payload.size()));
  if (!payload.empty()) queueFrame(payload);
}

void ServerSession::answer(const std::vector<unsigned char> &frame) {
  // An empty frame decodes to type 0, which is WIRE_REQUEST_VARS, and so gets the variable list.
  WireHeader h = decodeHeader(frame);
  switch (h.type) {
    case WIRE_SETUP:
      note("setup", h.param);
      break;
    case WIRE_REQUEST_VARS:
      note("variable list", h.param);
      sendVariables();
      break;
    case WIRE_RECORD:
      note("selection for set", h.param);
      selectionDue_ = true;
      selectionParam_ = h.param;
      break;
    case WIRE_REQUEST_DATA:
      sendData(h.param);
      break;
    default:
      note("ignored message type", h.type);
  }
}
