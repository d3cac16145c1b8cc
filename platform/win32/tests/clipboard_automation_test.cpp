// Automation values: variant conversion and ownership, safe arrays of doubles, the thread's error
// object, and what an object without late binding answers.
#include <win32/ocidl.h>
#include <win32/oleauto.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// These builders start from VariantInit and then set the type tag together with the matching
// member, so each result is ready for conversion or copying. The numeric ones own nothing, but
// of_text allocates a BSTR, which passes to whoever holds the returned variant and has to be
// released with VariantClear.
VARIANT of_i2(SHORT v) { VARIANT x; VariantInit(&x); x.vt = VT_I2; x.iVal = v; return x; }
VARIANT of_i4(LONG v) { VARIANT x; VariantInit(&x); x.vt = VT_I4; x.lVal = v; return x; }
VARIANT of_r8(double v) { VARIANT x; VariantInit(&x); x.vt = VT_R8; x.dblVal = v; return x; }
VARIANT of_text(const char16_t* t) { VARIANT x; VariantInit(&x); x.vt = VT_BSTR; x.bstrVal = SysAllocString(t); return x; }

}  // namespace

TEST(AutomationVariants, ChangeTypeConvertsRoundsAndRefuses) {
  struct Case {
    VARIANT in;
    VARTYPE to;
    HRESULT hr;
    double expected;  // the numeric result read back
  };
  // The ties at 2.5 and 3.5 tell rounding modes apart: half up would give 3 for the first,
  // truncation 3 for the second. VT_I2 holds -32768 to 32767, so 40000 and -32769 overflow. Spaces
  // around a number are accepted, while trailing letters or empty text are a type mismatch.
  const Case cases[] = {
      {of_i4(50), VT_R8, S_OK, 50},
      {of_r8(2.5), VT_I2, S_OK, 2},      // half to even
      {of_r8(3.5), VT_I4, S_OK, 4},
      {of_r8(-1), VT_I2, S_OK, -1},
      {of_r8(40000), VT_I2, DISP_E_OVERFLOW, 0},
      {of_i4(-32769), VT_I2, DISP_E_OVERFLOW, 0},
      {of_i2(-1), VT_BOOL, S_OK, -1},
      {of_text(u" 39.5 "), VT_R8, S_OK, 39.5},
      {of_text(u"12x"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {of_text(u""), VT_I2, DISP_E_TYPEMISMATCH, 0},
  };
  for (const Case& c : cases) {
    // This is a shallow copy, so a text case shares its BSTR with the table entry. Clearing in
    // below frees that string, which leaves the entry dangling; each case can therefore be used
    // only once.
    VARIANT in = c.in, out;
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &in, 0, c.to), c.hr) << c.expected;
    if (c.hr == S_OK) {
      ASSERT_EQ(out.vt, c.to);
      // The member read has to match the tag in out. VT_BOOL stores true as -1, which is why that
      // row expects -1 and not 1. A new target type other than VT_I4 needs its own branch here.
      const double got = c.to == VT_R8 ? out.dblVal : c.to == VT_I2 ? out.iVal : c.to == VT_BOOL ? out.boolVal : out.lVal;
      EXPECT_EQ(got, c.expected);
    } else {
      EXPECT_EQ(out.vt, VT_EMPTY);
    }
    VariantClear(&in);
    VariantClear(&out);
  }
  // Numbers as text, and a conversion in place that frees the string it replaces.
  VARIANT v = of_r8(39.5978), t;
  VariantInit(&t);
  ASSERT_EQ(VariantChangeType(&t, &v, 0, VT_BSTR), S_OK);
  EXPECT_EQ(std::u16string(t.bstrVal), u"39.5978");
  // Source and destination are the same variant, so the text has to be parsed before its BSTR is
  // released. Afterwards t holds a plain double and needs no clearing.
  ASSERT_EQ(VariantChangeType(&t, &t, 0, VT_R8), S_OK);
  EXPECT_DOUBLE_EQ(t.dblVal, 39.5978);
  SAFEARRAY* a = SafeArrayCreateVector(VT_R8, 0, 3);
  VARIANT arr;
  VariantInit(&arr);
  // From here arr owns the array, and clearing it destroys a as well. Even with matching element
  // types, an array does not convert to a single double.
  arr.vt = VT_ARRAY | VT_R8, arr.parray = a;
  EXPECT_EQ(VariantChangeType(&t, &arr, 0, VT_R8), DISP_E_TYPEMISMATCH);
  VariantClear(&arr);
}

TEST(AutomationVariants, CopyIsDeepAndClearFreesWhatTheVariantOwns) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_R8, 0, 3);
  for (LONG i = 0; i < 3; ++i) {
    double d = 10.0 * (i + 1);
    ASSERT_EQ(SafeArrayPutElement(a, &i, &d), S_OK);
  }
  VARIANT src, copy;
  VariantInit(&src);
  VariantInit(&copy);
  // src takes over the array, but a stays usable as an alias until src is cleared successfully.
  src.vt = VT_ARRAY | VT_R8, src.parray = a;
  ASSERT_EQ(VariantCopy(&copy, &src), S_OK);
  ASSERT_NE(copy.parray, a);
  double d = -1;
  LONG one = 1;
  d = 99;
  // Element 1 was 20 and becomes 99 in the source only. As d still holds 99 before the read, a
  // shared array or a read that stored nothing would fail the check for 20.
  SafeArrayPutElement(a, &one, &d);  // the copy keeps its own value
  SafeArrayGetElement(copy.parray, &one, &d);
  EXPECT_EQ(d, 20);
  VARIANT text = of_text(u"Hall");
  ASSERT_EQ(VariantCopy(&copy, &text), S_OK);  // the array copy is freed first
  EXPECT_NE(copy.bstrVal, text.bstrVal);
  EXPECT_EQ(std::u16string(copy.bstrVal), u"Hall");
  VariantClear(&copy);
  VariantClear(&text);
  // A locked array is not destroyed under its reader.
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
  // The refused clear leaves src still owning the array, so the second clear, after the lock is
  // dropped, can destroy it.
  EXPECT_EQ(VariantClear(&src), DISP_E_ARRAYISLOCKED);
  SafeArrayUnaccessData(a);
  EXPECT_EQ(VariantClear(&src), S_OK);
  EXPECT_EQ(src.vt, VT_EMPTY);
}

TEST(AutomationSafeArrays, BoundsAreCheckedFromTheLowerBound) {
  // The arguments are lower bound 1 and element count 3, so valid indexes run from 1 to 1 + 3 - 1
  // = 3.
  SAFEARRAY* a = SafeArrayCreateVector(VT_R8, 1, 3);
  ASSERT_NE(a, nullptr);
  LONG lo = 0, hi = 0;
  EXPECT_EQ(SafeArrayGetDim(a), 1u);
  ASSERT_EQ(SafeArrayGetLBound(a, 1, &lo), S_OK);
  ASSERT_EQ(SafeArrayGetUBound(a, 1, &hi), S_OK);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 3);
  // Dimensions are numbered from 1, and a vector has just one.
  EXPECT_EQ(SafeArrayGetUBound(a, 2, &hi), DISP_E_BADINDEX);
  double d = 7;
  for (LONG bad : {0, 4}) EXPECT_EQ(SafeArrayPutElement(a, &bad, &d), DISP_E_BADINDEX) << bad;
  LONG three = 3;
  ASSERT_EQ(SafeArrayPutElement(a, &three, &d), S_OK);
  void* data = nullptr;
  SafeArrayAccessData(a, &data);
  // The raw data is zero-based whatever the lower bound, so index 3 lands at offset 3 - 1 = 2.
  EXPECT_EQ(static_cast<double*>(data)[2], 7);
  SafeArrayUnaccessData(a);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
  // Only doubles in one dimension are made here.
  EXPECT_EQ(SafeArrayCreateVector(VT_I4, 0, 3), nullptr);
}

TEST(AutomationErrors, TheThreadKeepsOneErrorObjectUntilTaken) {
  IErrorInfo* info = nullptr;
  // The thread must have no error object pending at this point; one left behind by earlier code on
  // the same thread would break this check.
  EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
  ICreateErrorInfo* made = nullptr;
  ASSERT_EQ(CreateErrorInfo(&made), S_OK);
  made->SetDescription(const_cast<LPOLESTR>(u"Failed to create it"));
  IErrorInfo* asInfo = nullptr;
  ASSERT_EQ(made->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&asInfo)), S_OK);
  made->Release();
  // The thread slot takes its own reference, so the object survives the release of both local
  // pointers. GetErrorInfo later hands that reference to the caller and empties the slot.
  SetErrorInfo(0, asInfo);
  asInfo->Release();
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  BSTR text = nullptr;
  info->GetDescription(&text);
  EXPECT_EQ(std::u16string(text), u"Failed to create it");
  SysFreeString(text);
  info->Release();
  EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);  // taken once
}

TEST(AutomationDispatch, AnObjectWithoutLateBindingKnowsNoNames) {
  // GetIDsOfNames and Invoke are not overridden, so the calls below exercise the bodies inherited
  // from IDispatch. The object lives on the stack, hence the constant reference counts and a
  // Release that never deletes.
  struct Plain : IDispatch {
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
  } plain;
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"Lens"), const_cast<LPOLESTR>(u"x")};
  // Starting both ids at 5 shows that the failed lookup really writes DISPID_UNKNOWN into every
  // slot.
  DISPID ids[2] = {5, 5};
  EXPECT_EQ(plain.GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], DISPID_UNKNOWN);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  EXPECT_EQ(plain.Invoke(5, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
}
