#pragma once
// The scene-object library's exported classes and functions.
#define OV4AC_API __attribute__((visibility("default")))
