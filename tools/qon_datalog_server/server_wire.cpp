/*
 * Packs and unpacks integers byte by byte with shifts, so the result depends neither on the host's
 * byte order nor on alignment; the frame and header functions build on these two.
 */
#include "server_wire.h"

void putLE32(std::vector<unsigned char> &out, uint32_t value) {
  // Lowest byte first: 258 becomes 2, 1, 0, 0.
  for (int i = 0; i < 4; i++) out.push_back((unsigned char)(value >> (8 * i)));
}

uint32_t getLE32(const unsigned char *p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

void appendFrame(std::vector<unsigned char> &out, const std::vector<unsigned char> &payload) {
  putLE32(out, (uint32_t)payload.size());
  out.insert(out.end(), payload.begin(), payload.end());
}

WireHeader decodeHeader(const std::vector<unsigned char> &frame) {
  unsigned char bytes[WIRE_HEADER_SIZE] = {0};
  // Bytes past the header size are ignored.
  for (size_t i = 0; i < frame.size() && i < sizeof bytes; i++) bytes[i] = frame[i];
  WireHeader h;
  h.type = (int32_t)getLE32(bytes);
  h.size = (int32_t)getLE32(bytes + 4);
  h.param = (int32_t)getLE32(bytes + 8);
  h.count = getLE32(bytes + 12);
  // Bytes 16 to 19 are skipped here; encodeHeader() writes them as zero.
  h.option = (int32_t)getLE32(bytes + 20);
  return h;
}

std::vector<unsigned char> encodeHeader(int32_t type, int32_t param, uint32_t count) {
  std::vector<unsigned char> h;
  putLE32(h, (uint32_t)type);
  putLE32(h, WIRE_HEADER_SIZE);
  putLE32(h, (uint32_t)param);
  putLE32(h, count);
  putLE32(h, 0);
  putLE32(h, 0);
  return h;
}
