# Prints what ezdxf reads of a light insert (given by its handle) in a DXF: its "OV3_LIGHT" tag as
# "tag=" and the items, then the keyed values of application "Orvista3" (keyed_values.py).
import sys
import ezdxf
from keyed_values import print_keyed_values

doc = ezdxf.readfile(sys.argv[1])
insert = doc.entitydb[sys.argv[2]]
tag = insert.get_xdata("OV3_LIGHT") if insert.has_xdata("OV3_LIGHT") else []
print("tag=" + " ".join("%d:%d" % (t.code, t.value) for t in tag))
print_keyed_values(insert.get_xdata("Orvista3"))
