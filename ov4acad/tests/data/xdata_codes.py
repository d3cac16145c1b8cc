# Prints on one line the group codes of one keyed group's content in an entity's extended data of
# one application, as ezdxf reads them from a DXF: arguments file, entity handle, application, key.
import sys
import ezdxf

doc = ezdxf.readfile(sys.argv[1])
tags = list(doc.entitydb[sys.argv[2]].get_xdata(sys.argv[3]))
key = int(sys.argv[4])
for i in range(len(tags) - 1):
    if tags[i].code == 1002 and tags[i].value == "{" and tags[i + 1].code == 1070 and tags[i + 1].value == key:
        depth, j, out = 1, i + 2, []
        while depth:
            t = tags[j]
            if t.code == 1002:
                depth += 1 if t.value == "{" else -1
            if depth:
                out.append(str(t.code))
            j += 1
        print(" ".join(out) + " ")
        break
