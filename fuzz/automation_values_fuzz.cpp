// Values an automation client hands a late-bound object: a variant of any kind the window layer
// holds (a number, text, or an array of doubles of any length and lower bound) converted to each
// member type, and read as a point.
#include <axpnt3d.h>

#include <win32/oleauto.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t kind = data[0];
  ++data, --size;
  VARIANT v;
  VariantInit(&v);
  switch (kind % 6) {
    case 0: v.vt = VT_I2, v.iVal = size >= 2 ? SHORT(data[0] | data[1] << 8) : 0; break;
    case 1: v.vt = VT_I4, std::memcpy(&v.lVal, data, size < 4 ? size : 4); break;
    case 2: v.vt = VT_R8, std::memcpy(&v.dblVal, data, size < 8 ? size : 8); break;
    case 3: v.vt = VT_BOOL, v.boolVal = size && data[0] ? VARIANT_TRUE : VARIANT_FALSE; break;
    case 4: {
      std::u16string text(size / 2, u'\0');
      std::memcpy(text.data(), data, text.size() * 2);
      v.vt = VT_BSTR, v.bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
      break;
    }
    default: {
      const LONG lower = size ? LONG(int8_t(data[0])) : 0;
      const ULONG count = ULONG(size > 1 ? (size - 1) / 8 : 0);
      v.vt = VT_ARRAY | VT_R8, v.parray = SafeArrayCreateVector(VT_R8, lower, count);
      for (ULONG i = 0; v.parray && i < count; ++i) {
        double d;
        std::memcpy(&d, data + 1 + 8 * i, 8);
        LONG at = lower + LONG(i);
        SafeArrayPutElement(v.parray, &at, &d);
      }
    }
  }
  for (VARTYPE to : {VARTYPE(VT_I2), VARTYPE(VT_I4), VARTYPE(VT_R8), VARTYPE(VT_BOOL), VARTYPE(VT_BSTR), VARTYPE(VT_EMPTY)}) {
    VARIANT out;
    VariantInit(&out);
    VariantChangeType(&out, &v, 0, to);
    VariantClear(&out);
  }
  try {
    AcAxPoint3d p(v);
    VARIANT back;
    VariantInit(&back);
    p.setVariant(back);
    VariantClear(&back);
  } catch (const _com_error&) {
  }
  VARIANT copy;
  VariantInit(&copy);
  VariantCopy(&copy, &v);
  VariantClear(&copy);
  VariantClear(&v);
  return 0;
}
