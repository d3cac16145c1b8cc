#pragma once
// The root of every toolkit class. Objects are made and released through the class operators, so an
// object made in one module can be deleted in another.
#include <windows.h>

#include <cstddef>

#define OV3OBJ_API __attribute__((visibility("default")))

class OV3OBJ_API COv3Base {
 public:
  virtual ~COv3Base() = default;
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const char* file, int line);
  static void operator delete(void* p);
  static void operator delete(void* p, const char* file, int line);
};
