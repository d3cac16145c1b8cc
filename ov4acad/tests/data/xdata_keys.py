# Prints the keyed values an application keeps on every INSERT of a DXF, as ezdxf reads them: one
# line "key code value" a value (a point as its three numbers), wide texts joined from their 1004
# chunks as "key 1000 text". Arguments: file, application.
import sys
import ezdxf

def number(v):
    return "%g" % v

doc = ezdxf.readfile(sys.argv[1])
for insert in doc.modelspace().query("INSERT"):
    if not insert.has_xdata(sys.argv[2]):
        continue
    tags = list(insert.get_xdata(sys.argv[2]))
    i = 0
    while i < len(tags):
        t = tags[i]
        if t.code == 1002 and t.value == "{":
            key = tags[i + 1].value
            depth, j, items = 1, i + 2, []
            while j < len(tags) and depth:
                if tags[j].code == 1002:
                    depth += 1 if tags[j].value == "{" else -1
                if depth:
                    items.append(tags[j])
                j += 1
            if items and all(x.code == 1004 for x in items):
                data = b"".join(x.value[:126] if k + 1 < len(items) else x.value for k, x in enumerate(items))
                print(key, 1000, data.decode("utf-16-le"))
            i = j
            continue
        if t.code == 1070 and i + 1 < len(tags):
            v = tags[i + 1]
            value = " ".join(number(c) for c in v.value) if isinstance(v.value, tuple) or hasattr(v.value, "x") \
                else (number(v.value) if isinstance(v.value, float) else str(v.value))
            print(t.value, v.code, value)
            i += 2
            continue
        i += 1
