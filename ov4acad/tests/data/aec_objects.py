# A drawing with objects of the AEC add-on beside plain 3D faces, as a program that keeps such
# objects writes them: entities of their own type names ("AEC_WALL", "AEC_DOOR") that no CLASSES
# entry describes. ezdxf writes no such entity itself, so they are put into the ENTITIES section of
# the file it saved.
#   aec_objects.py OUT [--only-aec]    --only-aec: no 3D faces, every entity an AEC object
import sys

import ezdxf

out = sys.argv[1]
only_aec = "--only-aec" in sys.argv[2:]
doc = ezdxf.new("R2010")
msp = doc.modelspace()
if not only_aec:
    # A floor of two 3D faces.
    msp.add_3dface([(0, 0, 0), (10, 0, 0), (10, 10, 0), (0, 10, 0)])
    msp.add_3dface([(10, 0, 0), (20, 0, 0), (20, 10, 0), (10, 10, 0)])
owner = msp.block_record.dxf.handle
aec = []
for kind in ("AEC_WALL", "AEC_WALL", "AEC_DOOR"):
    handle = doc.entitydb.next_handle()
    aec.append(f"  0\n{kind}\n  5\n{handle}\n330\n{owner}\n100\nAcDbEntity\n  8\n0\n")
msp.reset_extents((0, 0, 0), (20, 10, 0))
doc.saveas(out)

text = open(out, encoding="utf-8").read()
start = text.index("\nENTITIES\n")
end = text.index("  0\nENDSEC\n", start)
text = text[:end] + "".join(aec) + text[end:]
with open(out, "w", encoding="utf-8") as f:
    f.write(text)
