#pragma once
// DataLogClient: the client side of the data-log protocol. It keeps the
// server's variable list and, for each of three sets, a selection over that
// list and the ring buffers into which received values are written. The
// conversation is strict request and reply on one framed TCP connection.
// A reply that does not come, or stops coming, is given up after the
// module's time-out (support/peer_wait.h) or on the host's interrupt; the
// connection is then down, and every later exchange fails at once.

#include "datalog_message.h"
#include "datalog_name.h"
#include "framed_tcp_socket.h"
#include "host_address.h"
#include "ring_buffer_set.h"
#include "rt_array.h"
#include "rt_list.h"

enum { DATALOG_SET_COUNT = 3, DATALOG_SET_SLOTS = 6000 };

class DataLogClient {
 public:
  struct SetInfo {
    RingBufferSet *buffers;             // none until the selection was sent once
    qonRTArray<unsigned char> selected;  // one byte per variable, 1 selected
    SetInfo() : buffers(NULL) {}
    ~SetInfo() { delete buffers; }

   private:
    SetInfo(const SetInfo &) = delete;
    SetInfo &operator=(const SetInfo &) = delete;
  };

  // Prints the address and "\n"; does not connect.
  explicit DataLogClient(const HostAddress &address);
  virtual ~DataLogClient();

  // 1 when connected, 0 on failure (the reason is logged).
  int connect();
  // Talks over `connected` instead of a connection of its own making and
  // owns it from then on (the tests hand it one end of a socket pair).
  void attach(FramedTCPSocket *connected);
  int sendSetup();
  // Bytes received (length fields included) on success, 0 or less on failure.
  int requestVariables();
  void clearSelection(int set);
  bool select(int set, int index, bool on);
  // The number of selected variables (0 included), or -1 when the
  // selection could not be sent; the ring buffers are then as they were.
  int sendSelection(int set);
  int requestData(int set);
  // 1 when a data reply was stored into the set, otherwise 0. `whole`, when
  // given, tells whether the reply brought a new value for every ring
  // buffer of the set: false after a failed receive, MSG_NO_DATA and a
  // payload too short for the selection.
  int receiveData(int set, int *param, bool *whole = NULL);
  // Whether the connection is up; a wait that gave up takes it down.
  bool connected() const { return socket && socket->connected(); }

  // Over the variable list, for the caller to delete.
  qonRTListIterator<DataLogName> *newNameIterator() const;
  const qonRTArray<unsigned char> &selection(int set) const;
  RingBufferSet *buffersOf(int set);
  int nameCount() const { return names.size(); }

  // Reads one message with its payload frames: the bytes read, length
  // fields included, or 0 or less on failure.
  static int receiveMessage(FramedTCPSocket &socket, DataLogMessage &message);

 private:
  DataLogClient(const DataLogClient &) = delete;
  DataLogClient &operator=(const DataLogClient &) = delete;

  bool validSet(int set) const { return set >= 0 && set < sets.size(); }
  int sendRequest(DataLogMessage &message, const unsigned char *payload);
  void removeNames();
  bool takeNames(const DataLogMessage &reply);
  void rebuildBuffers(int set, int selectedCount);

  FramedTCPSocket *socket;
  HostAddress address;
  qonRTList<DataLogName> names;
  qonRTArray<SetInfo> sets;
};
