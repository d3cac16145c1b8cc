#pragma once
// What the bridge offers by name; everything else stays inside it.
#define OV3RPC_EXPORT __attribute__((visibility("default")))
