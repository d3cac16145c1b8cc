"""Writes a material table of the previous generation: python3 old_material_table.py OUT.MLB

Three materials in a dBASE III table, out of name order: OAK (a picture of kind 1 with the cut-out
bit, its diffuse colour the bytes 255 128 0), MARBLE (a blend of rule 1 over two rows), BIRCH, a
stray second row of BIRCH, and a deleted ASH. Colour fields hold raw bytes, which the table writer
would treat as text, so they are written into the file after it is made."""
import struct
import sys

import dbf

FIELDS = ("NAME C(32); ID C(1); RULE N(4,0); WEIGHT N(4,0); XSCALE N(8,3); YSCALE N(8,3); "
          "ZSCALE N(8,3); BLEND N(4,0); TURB N(4,0); DIFF C(3); SPEC C(3); TRANS C(3); GLOW C(3); "
          "HL C(3); SHINE C(1); IOR N(6,3); B_MISC1 N(6,3); FINE N(4,0); COURSE N(4,0); "
          "COURSE_SCA N(6,3); BITMAP C(32); B_STRENGTH N(4,0); B_X N(8,3); B_Y N(8,3); B_TYPE N(4,0); "
          "BUMP1 N(4,0); BUMP2 N(4,0); EXCLUDE1 C(3); EXCLUDE2 C(3); EXCLUDE3 C(3); EXCLUDE4 C(3); "
          "EXCLUDE5 C(3); EXCLUDE6 C(3); EXCLUDE_S N(4,0)")

ROWS = [
    # name, id, values, colours (field -> bytes), deleted
    ("OAK", "0", dict(ior=1.5, bitmap="OAKGRAIN.TGA", b_strength=60, b_x=1, b_y=2, b_type=0x81,
                      bump1=0, bump2=100, exclude_s=51),
     dict(DIFF=(255, 128, 0), SHINE=(40,), EXCLUDE6=(0, 0, 255)), False),
    ("MARBLE", "0", dict(rule=1, weight=100, xscale=10, yscale=20, zscale=30, blend=50, turb=10,
                         fine=20, course=40, course_sca=2.5),
     dict(DIFF=(10, 20, 30)), False),
    ("MARBLE", "1", dict(), dict(DIFF=(40, 50, 60)), False),
    ("BIRCH", "0", dict(ior=1.0), dict(DIFF=(200, 180, 150)), False),
    ("BIRCH", "1", dict(), dict(DIFF=(1, 2, 3)), False),
    ("ASH", "0", dict(), dict(DIFF=(9, 9, 9)), True),
]


def main(out):
    import os
    made = out + ".dbf"  # the writer names its tables so; the old generation did not
    table = dbf.Table(made, FIELDS, codepage="cp437", dbf_type="db3")
    table.open(dbf.READ_WRITE)
    for name, ident, values, _, deleted in ROWS:
        record = dict(name=name, id=ident)
        record.update(values)
        table.append(record)
        if deleted:
            dbf.delete(table[-1])
    table.close()
    os.replace(made, out)

    data = bytearray(open(out, "rb").read())
    header, length = struct.unpack_from("<HH", data, 8)
    offsets, at, pos = {}, 32, 1
    while data[at] != 0x0D:
        name = data[at:at + 11].split(b"\0")[0].decode()
        offsets[name] = pos
        pos += data[at + 16]
        at += 32
    # Every byte field holds bytes: those given, else zeros (the writer padded them with blanks).
    byte_fields = {"DIFF": 3, "SPEC": 3, "TRANS": 3, "GLOW": 3, "HL": 3, "SHINE": 1}
    byte_fields.update({"EXCLUDE%d" % i: 3 for i in range(1, 7)})
    for row, (_, _, _, colours, _) in enumerate(ROWS):
        for field, size in byte_fields.items():
            values = colours.get(field, (0,) * size)
            start = header + row * length + offsets[field]
            data[start:start + size] = bytes(values)
    open(out, "wb").write(bytes(data))


if __name__ == "__main__":
    main(sys.argv[1])
