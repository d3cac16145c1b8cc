# Reads a drawing with ezdxf, audits it and prints, for each model-space entity with extended data
# of the sky dome's application, a line "<handle> <group count> <first value>" of its groups after
# the application name; then the number of references of the dome-source block.
#   python3 dome_dxf.py DRAWING.dxf
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
if auditor.has_errors:
    print("audit errors", len(auditor.errors))
sources = 0
for e in doc.modelspace():
    if e.dxftype() == "INSERT" and e.dxf.name.upper() == "OV4_DOMELIGHTSOURCE":
        sources += 1
    if e.has_xdata("OV4_DOMESOURCE"):
        tags = e.get_xdata("OV4_DOMESOURCE")
        print(e.dxf.handle, len(tags), tags[0].value if len(tags) else "-")
print("sources", sources)
