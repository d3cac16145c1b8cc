#pragma once
// The module's own build of the result-buffer holder: one node made from a typed value (an integer
// gives an RTSHORT node, as system variables of that kind expect), released with the chain when the
// holder goes.
#include <acdbads.h>
#include <nkt/variant.h>

class CResbufPtr {
 public:
  explicit CResbufPtr(const CNKTVariant& value) {
    CNKTVariant v(value);
    switch (v.Type()) {
      case NKTVT_INT:
        m_chain = acutNewRb(RTSHORT);
        if (m_chain) m_chain->resval.rint = short(v.AsInteger());
        break;
      case NKTVT_FLOAT:
      case NKTVT_DOUBLE:
        m_chain = acutNewRb(RTREAL);
        if (m_chain) m_chain->resval.rreal = v.AsDouble();
        break;
      case NKTVT_STRING:
        m_chain = acutNewRb(RTSTR);
        if (m_chain) m_chain->resval.rstring = acutNewString(v.AsString());
        break;
      default: break;
    }
  }
  ~CResbufPtr() {
    if (m_chain) acutRelRb(m_chain);
  }
  CResbufPtr(const CResbufPtr&) = delete;
  CResbufPtr& operator=(const CResbufPtr&) = delete;

  resbuf* Get() const { return m_chain; }
  operator resbuf*() const { return m_chain; }

 private:
  resbuf* m_chain = nullptr;
};
