#include "datalog_client.h"

#include <errno.h>
#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "library_print.h"
#include "little_endian.h"
#include "logger.h"
#include "system_error.h"

static const HostAddress NO_ADDRESS = {0, 0};

DataLogClient::DataLogClient(const HostAddress &address) : socket(NULL), address(address), sets(DATALOG_SET_COUNT) {
  address.printAddress();
  LibraryPrint(LIBRARY_STDOUT, "\n");
}

DataLogClient::~DataLogClient() {
  removeNames();
  if (socket) {
    socket->close();
    delete socket;
  }
}

int DataLogClient::connect() {
  if (socket) {
    if (!socket->close()) {
      log_message(LOG_WARNING, "close error. %d\n", errno);
      return 0;
    }
    delete socket;
    socket = NULL;
  }
  // A request that follows a selection, to which the server sends no
  // reply, would otherwise wait under Nagle's rule for the server's
  // delayed acknowledgement (some 40 ms): the client's messages are small
  // and go one by one, as a send pipe's do.
  socket = new (std::nothrow) FramedTCPSocket(true);
  if (!socket || !socket->open(0)) {
    log_message(LOG_WARNING, "open error. %s\n", strerror(errno));
    return 0;
  }
  if (!socket->connect(&address)) {
    log_message(LOG_WARNING, "connect error. %s \n", strerror(errno));
    return 0;
  }
  return 1;
}

void DataLogClient::attach(FramedTCPSocket *connected) {
  if (socket) {
    socket->close();
    delete socket;
  }
  socket = connected;
}

// The selection's two frames go out in one send: sent one after the
// other, the second would wait under Nagle's rule for the server's delayed
// acknowledgement of the first (some 40 ms). The bytes are the same.
static int send_record(FramedTCPSocket *socket, const unsigned char *header, const unsigned char *payload,
                       uint32_t count) {
  size_t total = 4 + DATALOG_HEADER_SIZE + 4 + (size_t)count;
  unsigned char *frames = (unsigned char *)malloc(total);
  if (!frames) return -1;
  writeLE32(frames, DATALOG_HEADER_SIZE);
  memcpy(frames + 4, header, DATALOG_HEADER_SIZE);
  writeLE32(frames + 4 + DATALOG_HEADER_SIZE, count);
  if (count) memcpy(frames + 8 + DATALOG_HEADER_SIZE, payload, count);
  int sent = socket->TCPSocket::send((const char *)frames, (int)total, &NO_ADDRESS);
  free(frames);
  if (sent == (int)total) return sent;
  return sent <= 0 ? sent : -1;
}

int DataLogClient::sendRequest(DataLogMessage &message, const unsigned char *payload) {
  if (!socket) return 0;
  unsigned char header[DATALOG_HEADER_SIZE];
  message.encodeHeader(header);
  if (message.type == MSG_RECORD) return send_record(socket, header, payload, message.count);
  int r = socket->send((const char *)header, DATALOG_HEADER_SIZE, &NO_ADDRESS);
  // A frame whose payload did not go out whole still reports its length
  // field as sent; that is a failed send all the same.
  if (r != 4 + DATALOG_HEADER_SIZE) return r <= 0 ? r : -1;
  return r;
}

static void prepare(DataLogMessage &message, int type, int param, uint32_t count, int option) {
  message.release();
  message.reset();
  message.type = type;
  message.size = DATALOG_HEADER_SIZE;
  message.param = param;
  message.count = count;
  message.option = option;
}

int DataLogClient::sendSetup() {
  DataLogMessage message;
  prepare(message, MSG_SETUP, DATALOG_SETUP_PARAM, 0, 0);
  return sendRequest(message, NULL);
}

void DataLogClient::removeNames() {
  while (DataLogName *record = names.popFront()) DataLogNameFree(record);
}

// The reply's records become the name list, in the order they came.
bool DataLogClient::takeNames(const DataLogMessage &reply) {
  removeNames();
  bool complete = true;
  for (size_t i = 0; i < reply.held; i++) {
    DataLogName *copy = DataLogNameCopy(reply.names()[i]);
    if (copy && names.append(copy)) continue;
    DataLogNameFree(copy);
    complete = false;
  }
  return complete;
}

int DataLogClient::requestVariables() {
  DataLogMessage message;
  prepare(message, MSG_REQUEST_VARS, 0, 0, 0);
  int r = sendRequest(message, NULL);
  if (r <= 0) return r;
  if (!socket) return 0;
  r = receiveMessage(*socket, message);
  if (r > 0 && message.type != MSG_VARS) {
    errno = EPROTO;
    r = -1;
  }
  if (r <= 0) {
    LibraryPrint(LIBRARY_STDOUT, "Failed request vars.\n");
    return r;
  }
  if (!takeNames(message)) r = -1;
  // Every selection has one byte per variable of the list, none selected.
  int n = names.size();
  for (int s = 0; s < sets.size(); s++) {
    qonRTArray<unsigned char> &selected = sets[s].selected;
    selected.reallocate(n);
    if (selected.size() > 0) memset(selected.elements(), 0, (size_t)selected.size());
  }
  return r;
}

void DataLogClient::clearSelection(int set) {
  if (!validSet(set)) return;
  qonRTArray<unsigned char> &selected = sets[set].selected;
  if (selected.size() > 0) memset(selected.elements(), 0, (size_t)selected.size());
}

bool DataLogClient::select(int set, int index, bool on) {
  if (!validSet(set) || index < 0 || index >= sets[set].selected.size()) return false;
  sets[set].selected[index] = on ? 1 : 0;
  return true;
}

// New ring buffers for the set: one per selected variable of known type.
void DataLogClient::rebuildBuffers(int set, int selectedCount) {
  SetInfo &info = sets[set];
  delete info.buffers;
  int slots = selectedCount > DATALOG_SET_SLOTS ? selectedCount : DATALOG_SET_SLOTS;
  info.buffers = new (std::nothrow) RingBufferSet(1, slots);
  if (!info.buffers) return;
  qonRTListIterator<DataLogName> walk(&names);
  int i = 0;
  for (DataLogName *record = walk.first(); record && i < info.selected.size(); record = walk.next(), i++) {
    if (info.selected[i]) info.buffers->addBuffer(record->name, record->type);
  }
}

int DataLogClient::sendSelection(int set) {
  if (!validSet(set)) return -1;
  qonRTArray<unsigned char> &selected = sets[set].selected;
  int n = names.size() < selected.size() ? names.size() : selected.size();
  int count = 0;
  for (int i = 0; i < n; i++) count += selected[i] != 0;

  DataLogMessage message;
  prepare(message, MSG_RECORD, set, (uint32_t)n, 0);
  // A failed send is always negative, so that it never reads as a
  // successful selection of nothing.
  if (sendRequest(message, selected.elements()) <= 0) return -1;
  rebuildBuffers(set, count);
  if (!sets[set].buffers) return -1;
  LibraryPrint(LIBRARY_STDOUT, "\tadded %d streams! ", sets[set].buffers->bufferCount());
  return count;
}

int DataLogClient::requestData(int set) {
  DataLogMessage message;
  prepare(message, MSG_REQUEST_DATA, set, 0, 1);
  return sendRequest(message, NULL);
}

int DataLogClient::receiveData(int set, int *param, bool *whole) {
  if (whole) *whole = false;
  DataLogMessage message;
  int r = socket ? receiveMessage(*socket, message) : -1;
  if (r > 0 && message.type != MSG_DATA && message.type != MSG_NO_DATA) {
    errno = EPROTO;
    r = -1;
  }
  if (r <= 0) {
    reportSystemError("broken");
    return 0;
  }
  if (message.type == MSG_NO_DATA) return 0;
  RingBufferSet *buffers = buffersOf(set);
  // A short payload gives only the values it holds completely.
  if (buffers) buffers->storeRecord(message.data, message.held, 0, NULL);
  if (whole) *whole = buffers && message.held >= (size_t)buffers->recordSize();
  if (param) *param = message.param;
  return 1;
}

qonRTListIterator<DataLogName> *DataLogClient::newNameIterator() const {
  return new (std::nothrow) qonRTListIterator<DataLogName>(&names);
}

const qonRTArray<unsigned char> &DataLogClient::selection(int set) const {
  static const qonRTArray<unsigned char> none;
  return validSet(set) ? sets[set].selected : none;
}

RingBufferSet *DataLogClient::buffersOf(int set) { return validSet(set) ? sets[set].buffers : NULL; }
