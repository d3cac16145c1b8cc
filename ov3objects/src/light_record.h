#pragma once
// The light record as the toolkit stores it: its parameter text and the distribution block after
// "GONIOMETRY", and the lamp table that conversions through watts use.
#include <cstdint>

#include "ov3objects/light_services.h"

class COv3WriteBuffer;
struct _OV3_LIGHT;

// 24 + 4 x (V + H + H x V): header, vertical and horizontal angles, H rows of V candelas.
int64_t ov3_goniometry_block_bytes(int32_t vertical, int32_t horizontal);
// The bytes appended at the buffer's offset (moved past them), 0 without a record, -1 when the
// buffer cannot grow.
int ov3_write_light_record(const _OV3_LIGHT* light, COv3WriteBuffer* buffer);
// The bytes one record took, or 0 when its text or its distribution block does not fit length.
int ov3_read_light_record(_OV3_LIGHT* light, const void* data, int length);
// Lamp types 1 to 6 have an efficacy (lumens per watt); no other type converts through watts.
int ov3_lamp_type_ok(int lampType);
