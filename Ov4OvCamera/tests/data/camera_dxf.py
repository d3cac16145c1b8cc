# Reads a drawing with ezdxf, audits it and prints, per OV4OVCAMERA entity in model space, its
# name, eye point, target, angle and up vector from its "ov4_OvCamera" section, then the audit's
# error count. With "--rewrite OUT", writes the cameras' sections again with the angle as group 140
# and the up vector as group 210 (the other pair of groups files of this kind may carry).
import sys
import ezdxf


def n(v):
    return "%.6g" % v


doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
for e in doc.modelspace():
    if e.dxftype() != "OV4OVCAMERA":
        continue
    tags = e.xtags.get_subclass("ov4_OvCamera")
    out = {}
    for t in tags:
        out.setdefault(t.code, t.value)
    pt = lambda v: " ".join(n(c) for c in v)
    print("camera name=%s eye=%s target=%s angle=%s up=%s" % (
        out.get(1, ""), pt(out[10]), pt(out[11]), n(out.get(40, out.get(140, 0))), pt(out.get(12, out.get(210, (0, 0, 0))))))
print("audit errors=%d" % len(auditor.errors))

if len(sys.argv) > 3 and sys.argv[2] == "--rewrite":
    from ezdxf.lldxf.types import DXFTag, DXFVertex
    for e in doc.modelspace():
        if e.dxftype() != "OV4OVCAMERA":
            continue
        tags = e.xtags.get_subclass("ov4_OvCamera")
        for i, t in enumerate(tags):
            if t.code == 40:
                tags[i] = DXFTag(140, t.value)
            elif t.code == 12:
                tags[i] = DXFVertex(210, t.value)
    doc.saveas(sys.argv[3])
