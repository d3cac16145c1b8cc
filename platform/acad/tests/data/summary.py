# Prints, per entity in model space in drawing order (with a polyline's vertices and end marker),
# its handle, type, layer, owner, the values the render host reads, its extended data and its
# extension dictionary's keys; then the layers' states, the blocks and ezdxf's audit counts.
import sys
import ezdxf

def n(v):
    return "%.6g" % v

def p(v):
    return " ".join(n(c) for c in v)

doc = ezdxf.readfile(sys.argv[1])
msp = doc.modelspace()
out = []

def line(e):
    t = e.dxftype()
    if not e.dxf.is_supported("layer"):
        # A class ezdxf does not know (a custom entity): kept as its tags.
        out.append("%s %s kept" % (e.dxf.handle, t))
        return
    s = "%s %s %s owner=%s" % (e.dxf.handle, t, e.dxf.get("layer", "0"), e.dxf.owner)
    if t == "LINE":
        s += " " + p(e.dxf.start) + " / " + p(e.dxf.end)
    elif t == "3DFACE":
        s += " " + " / ".join(p(e.dxf.get("vtx%d" % i)) for i in range(4))
    elif t == "INSERT":
        s += " %s %s %s %s %s %s %s ext=%s" % (e.dxf.name, p(e.dxf.insert), n(e.dxf.xscale), n(e.dxf.yscale),
                                             n(e.dxf.zscale), "rot", n(e.dxf.rotation), p(e.dxf.extrusion))
    elif t == "LWPOLYLINE":
        s += " closed=%d " % e.closed + " / ".join("%s %s %s" % (n(x), n(y), n(b)) for x, y, s_, e_, b in e.get_points())
    elif t == "VERTEX":
        s += " " + p(e.dxf.location) + " flags=%d" % e.dxf.flags
    elif t == "TEXT":
        s += " " + e.dxf.text
    elif t == "CIRCLE":
        s += " " + p(e.dxf.center) + " r=" + n(e.dxf.radius)
    if e.xdata:
        for app in sorted(e.xdata.data.keys()):
            s += " [%s:" % app + ",".join("%d=%s" % (c, p(v) if isinstance(v, tuple) or hasattr(v, "x") else (n(v) if isinstance(v, float) else v)) for c, v in e.get_xdata(app)) + "]"
    if e.has_extension_dict:
        xd = e.get_extension_dict()
        for k in sorted(xd.keys()):
            o = xd[k]
            s += " {%s:%s" % (k, o.dxftype())
            if o.dxftype() == "XRECORD":
                s += ":" + ",".join("%d=%s" % (c, p(v) if isinstance(v, tuple) or hasattr(v, "x") else (n(v) if isinstance(v, float) else v)) for c, v in o.tags)
            s += "}"
    out.append(s)

for e in msp:
    line(e)
    if e.dxftype() == "POLYLINE":
        for v in e.vertices:
            line(v)
        out.append("%s SEQEND" % e.seqend.dxf.handle)
for layer in doc.layers:
    out.append("layer %s frozen=%d off=%d color=%d" % (layer.dxf.name, layer.is_frozen(), layer.is_off(), layer.color))
for b in doc.blocks:
    if b.name.lower().startswith("*"):
        continue
    out.append("block %s base=%s entities=%s" % (b.name, p(b.block.dxf.base_point), ",".join(e.dxftype() for e in b)))
auditor = doc.audit()
out.append("audit errors=%d" % len(auditor.errors))
print("\n".join(out))
