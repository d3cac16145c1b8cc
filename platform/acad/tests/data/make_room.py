# Makes the test drawing with ezdxf: layers in several states, nested blocks, inserts with scale,
# rotation and extrusion, 3D faces, a polyline with bulges, a polyface mesh, extended data of two
# applications and an extension dictionary with an extended record.
import sys
import ezdxf

doc = ezdxf.new("R2010")
doc.layers.add("LA_LIGHTS", color=2)
frozen = doc.layers.add("LB_FROZEN", color=3)
frozen.freeze()
off = doc.layers.add("LB_OFF", color=4)
off.off()
doc.appids.new("OV3_LIGHT")
doc.appids.new("Orvista3")

inner = doc.blocks.new("INNER", base_point=(1, 0, 0))
inner.add_line((0, 0, 0), (1, 2, 3), dxfattribs={"layer": "LA_LIGHTS"})
inner.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
outer = doc.blocks.new("OUTER")
outer.add_blockref("INNER", (5, 5, 0), dxfattribs={"rotation": 30})
outer.add_circle((0, 0, 0), 2.5)

msp = doc.modelspace()
msp.add_line((0, 0, 0), (10, 0, 0), dxfattribs={"layer": "LB_FROZEN"})
msp.add_3dface([(0, 0, 0), (4, 0, 0), (4, 3, 1), (0, 3, 1)], dxfattribs={"layer": "LB_OFF"})
msp.add_3dface([(0, 0, 5), (4, 0, 5), (4, 3, 5)])
ins = msp.add_blockref("OUTER", (10, 20, 0), dxfattribs={
    "xscale": 2, "yscale": 3, "zscale": 4, "rotation": 45, "extrusion": (0, 0, -1), "layer": "LA_LIGHTS"})
ins.set_xdata("OV3_LIGHT", [(1000, "spot"), (1040, 2.5), (1070, 7)])
ins.set_xdata("Orvista3", [(1000, "key"), (1071, 123456), (1010, (1, 2, 3))])
msp.add_blockref("INNER", (0, 0, 0), dxfattribs={"extrusion": (0.6, 0, 0.8)})
lw = msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (5, 0, 0, 0, -1), (5, 5, 0, 0, 0)], format="xyseb")
lw.closed = True
mesh = msp.add_polyface()
mesh.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
mesh.append_face([(0, 0, 0), (1, 0, 0), (0.5, 0.5, 1)])
text = msp.add_text("Caf\u00e9 \u2713", dxfattribs={"layer": "LA_LIGHTS"})
xd = text.new_extension_dict()
xr = xd.add_xrecord("OV_DATA")
xr.reset([(1, "hello"), (40, 3.25), (70, 9), (10, (1, 2, 3))])
doc.saveas(sys.argv[1])
