# Prints what ezdxf reads of a light insert (given by its handle) in a DXF: its "OV3_LIGHT" tag as
# "tag=" and the items, then the keyed values of application "Orvista3", one "key=value" line each in
# stored order: numbers with nine significant digits, points as three numbers, wide strings (chunk
# groups) decoded from their UTF-16LE bytes.
import sys
import ezdxf

doc = ezdxf.readfile(sys.argv[1])
insert = doc.entitydb[sys.argv[2]]
tag = insert.get_xdata("OV3_LIGHT") if insert.has_xdata("OV3_LIGHT") else []
print("tag=" + " ".join("%d:%d" % (t.code, t.value) for t in tag))
tags = list(insert.get_xdata("Orvista3"))


def number(v):
    return "%d" % v if isinstance(v, int) else "%.9g" % v


i = 0
while i < len(tags):
    if tags[i].code == 1002 and tags[i].value == "{":
        key = tags[i + 1].value
        data = b""
        i += 2
        while tags[i].code == 1004:
            data += bytes(tags[i].value)[: len(tags[i].value) // 2 * 2]
            i += 1
        i += 1  # "}"
        print("%d=%s" % (key, data.decode("utf-16-le")))
        continue
    key, value = tags[i].value, tags[i + 1]
    if value.code in (1010, 1011, 1012, 1013):
        text = " ".join("%.9g" % c for c in value.value)
    else:
        text = number(value.value)
    print("%d=%s" % (key, text))
    i += 2
