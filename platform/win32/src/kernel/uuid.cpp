// UUID creation and comparison through libuuid, with the fields of a GUID laid out in the standard (big-endian)
// byte order that libuuid compares.
#include <uuid/uuid.h>

#include "win32/rpc.h"

namespace {

void to_uuid(const UUID* id, uuid_t out) {
  if (!id) {
    uuid_clear(out);
    return;
  }
  for (int i = 0; i < 4; ++i) out[i] = BYTE(id->Data1 >> (24 - 8 * i));
  out[4] = BYTE(id->Data2 >> 8), out[5] = BYTE(id->Data2);
  out[6] = BYTE(id->Data3 >> 8), out[7] = BYTE(id->Data3);
  for (int i = 0; i < 8; ++i) out[8 + i] = id->Data4[i];
}

void from_uuid(const uuid_t in, UUID* id) {
  id->Data1 = DWORD(in[0]) << 24 | DWORD(in[1]) << 16 | DWORD(in[2]) << 8 | DWORD(in[3]);
  id->Data2 = WORD(in[4] << 8 | in[5]);
  id->Data3 = WORD(in[6] << 8 | in[7]);
  for (int i = 0; i < 8; ++i) id->Data4[i] = in[8 + i];
}

}  // namespace

RPC_STATUS UuidCreate(UUID* uuid) {
  if (!uuid) return RPC_S_INVALID_ARG;
  uuid_t made;
  uuid_generate_random(made);
  from_uuid(made, uuid);
  return RPC_S_OK;
}

int UuidCompare(UUID* a, UUID* b, RPC_STATUS* status) {
  uuid_t x, y;
  to_uuid(a, x);
  to_uuid(b, y);
  if (status) *status = RPC_S_OK;
  const int order = uuid_compare(x, y);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}
