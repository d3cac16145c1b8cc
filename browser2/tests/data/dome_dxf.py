# Reads a drawing with ezdxf, audits it and prints, for each model-space entity with extended data
# of the sky dome's application, a line "<handle> <group count> <first value>" of its groups after
# the application name, and for one whose extension dictionary holds the dome's record of lights a
# line "<handle> record <count> <pointers to dome-source references>"; then the number of references
# of the dome-source block.
#   python3 dome_dxf.py DRAWING.dxf
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
if auditor.has_errors:
    print("audit errors", len(auditor.errors))


def is_source(e):
    return e is not None and e.dxftype() == "INSERT" and e.dxf.name.upper() == "OV4_DOMELIGHTSOURCE"


sources = 0
for e in doc.modelspace():
    if is_source(e):
        sources += 1
    if e.has_extension_dict and "OV4_DOMESOURCE" in e.get_extension_dict():
        record = e.get_extension_dict()["OV4_DOMESOURCE"]
        counts = [t.value for t in record.tags if t.code == 90]
        named = sum(1 for t in record.tags if t.code == 330 and is_source(doc.entitydb.get(t.value)))
        print(e.dxf.handle, "record", counts[0] if counts else "-", named)
    if e.has_xdata("OV4_DOMESOURCE"):
        tags = e.get_xdata("OV4_DOMESOURCE")
        print(e.dxf.handle, len(tags), tags[0].value if len(tags) else "-")
print("sources", sources)
