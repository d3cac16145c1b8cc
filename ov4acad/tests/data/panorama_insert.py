# Prints how another program reads a drawing's panorama inserts from a DXF: the number of block
# definitions named OV3_PANORAMA, then per insert of that block its layer and the keys of its
# "Orvista3" extended data (single values and groups, top level only, in ascending order).
import sys
import ezdxf

doc = ezdxf.readfile(sys.argv[1])
print("blocks", sum(1 for b in doc.blocks if b.name.upper() == "OV3_PANORAMA"))
for insert in doc.modelspace().query("INSERT"):
    if insert.dxf.name.upper() != "OV3_PANORAMA":
        continue
    keys = []
    depth = 0
    expect_key = False
    skip_value = False
    for tag in insert.get_xdata("Orvista3"):
        if skip_value:
            skip_value = False
            continue
        if tag.code == 1002:
            if tag.value == "{":
                depth += 1
                expect_key = depth == 1
            else:
                depth -= 1
            continue
        if expect_key:
            keys.append(tag.value)
            expect_key = False
        elif depth == 0 and tag.code == 1070:
            keys.append(tag.value)
            skip_value = True
    print("insert", insert.dxf.layer, " ".join(str(k) for k in sorted(keys)))
