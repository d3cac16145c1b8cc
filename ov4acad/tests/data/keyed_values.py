# The keyed values of application "Orvista3" as ezdxf reads them, one "key=value" line each in
# stored order: numbers with nine significant digits, points as three numbers, wide strings (chunk
# groups) decoded from their UTF-16LE bytes.


def number(v):
    return "%d" % v if isinstance(v, int) else "%.9g" % v


def print_keyed_values(tags):
    tags = list(tags)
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
