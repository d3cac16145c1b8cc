# Writes a drawing with 3D faces inside inserts two deep (scaled, rotated, extruded) and prints the
# world corners of every face as ezdxf expands the inserts: one line "x y z" per corner, faces in
# drawing order, corners in order (a repeated fourth corner left out).
import sys
import ezdxf

out = sys.argv[1]
doc = ezdxf.new("R2010")
inner = doc.blocks.new("INNER", base_point=(1, 2, 0))
inner.add_3dface([(0, 0, 0), (4, 0, 0), (4, 3, 1), (0, 3, 1)])
inner.add_3dface([(1, 1, 1), (2, 1, 0), (2, 5, 2), (2, 5, 2)])
outer = doc.blocks.new("OUTER", base_point=(-3, 0, 1))
outer.add_blockref("INNER", (5, 1, 2), dxfattribs={"xscale": 2, "yscale": 0.5, "zscale": 3, "rotation": 30,
                                                  "extrusion": (0.3, -0.2, 0.9)})
outer.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
msp = doc.modelspace()
msp.add_blockref("OUTER", (10, -4, 7), dxfattribs={"xscale": 1.5, "yscale": 1.5, "zscale": 1.5, "rotation": 115,
                                                  "extrusion": (-0.5, 0.4, 0.7)})
doc.saveas(out)


def faces(entities):
    for e in entities:
        if e.dxftype() == "INSERT":
            yield from faces(e.virtual_entities())
        elif e.dxftype() == "3DFACE":
            yield e


for f in faces(msp):
    pts = [f.dxf.vtx0, f.dxf.vtx1, f.dxf.vtx2, f.dxf.vtx3]
    if pts[3] == pts[2]:
        pts = pts[:3]
    for p in pts:
        print("%.17g %.17g %.17g" % (p.x, p.y, p.z))
