# Reads a drawing with ezdxf and prints its lighting and plant zones and the zones its objects name:
# for each entry of the two zone dictionaries a line "<dictionary> <class> <name>|<value>|<on>"
# (value "-" where the record keeps none, class "other" for an entry of a foreign class), then for
# each model-space entity naming a lighting or plant zone a line "<application> <handle> <zone>".
#   python3 zones_dxf.py DRAWING.dxf
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
if auditor.has_errors:
    print("audit errors", len(auditor.errors))

DICTIONARIES = {"OV4LIGHTINGZONESTORAGEDICT": "lighting", "OV4PLANTZONESTORAGEDICT": "plant"}
CLASSES = {"OV4LIGHTINGZONESTORE": "lighting", "OV4PLANTZONESTORE": "plant"}


def groups(obj):
    # The groups of the record's own subclass, the last one of the object.
    if hasattr(obj, "xtags"):
        return list(obj.xtags.subclasses[-1])
    return []


root = doc.rootdict
for key, label in DICTIONARIES.items():
    if key not in root:
        print(label, "none")
        continue
    for _, entry in root[key].items():
        kind = CLASSES.get(entry.dxftype(), "other")
        if kind == "other":
            print(label, "other", entry.dxftype())
            continue
        tags = groups(entry)
        names = [t.value for t in tags if t.code in (300, 301)]
        values = [t.value for t in tags if t.code == 40]
        flags = [t.value for t in tags if t.code == 290]
        value = "%.2f" % values[0] if values else "-"
        print(label, kind, "%s|%s|%s" % (names[0] if names else "", value, flags[0] if flags else "-"))

for e in doc.modelspace():
    for app in ("OV4_LIGHTZONE", "OV4_PLANTZONE"):
        if e.has_xdata(app):
            tags = e.get_xdata(app)
            print(app, e.dxf.handle, tags[0].value if len(tags) else "")
