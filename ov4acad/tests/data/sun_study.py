# Prints how another program reads a drawing's sun studies from a DXF: the block definition's
# "Orvista3" data, then per insert of OV3_SUN_STUDY its layer and its "Orvista3" items as
# "key:code=value" (single values at the top level), strings (groups of 1004 chunks) as "key:text".
import sys
import ezdxf

doc = ezdxf.readfile(sys.argv[1])
block = doc.blocks.get("OV3_SUN_STUDY")
# The creation data lies on the block table record.
print("block", block is not None and len(block) == 0,
      " ".join("%d=%s" % (t.code, t.value) for t in block.block_record.get_xdata("Orvista3")))
for insert in doc.modelspace().query("INSERT"):
    if insert.dxf.name.upper() != "OV3_SUN_STUDY":
        continue
    tags = list(insert.get_xdata("Orvista3"))
    items = []
    i = 0
    while i < len(tags):
        t = tags[i]
        if t.code == 1070 and i + 1 < len(tags):
            v = tags[i + 1]
            value = v.value
            if v.code == 1071:
                value = "0x%08x" % (value & 0xFFFFFFFF)
            elif v.code == 1010:
                value = "%g,%g,%g" % tuple(v.value)
            items.append("%d:%d=%s" % (t.value, v.code, value))
            i += 2
        elif t.code == 1002 and t.value == "{":
            key = tags[i + 1].value
            data = b"".join(x.value for x in tags[i + 2:] if x.code == 1004)
            j = i + 2
            chunks = b""
            while tags[j].code == 1004:
                raw = tags[j].value
                chunks += raw[:126] if len(raw) == 127 else raw
                j += 1
            items.append("%d:%s" % (key, chunks.decode("utf-16-le")))
            i = j + 1
        else:
            i += 1
    print("insert", insert.dxf.layer, " ".join(items))
