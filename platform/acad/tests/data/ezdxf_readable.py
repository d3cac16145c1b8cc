# Prints, of the DXF files listed one a line in the file named on the command line, those that
# ezdxf reads without an exception, in the order given; every processor reads a share.
import os
import sys
from multiprocessing import Pool

import ezdxf


def readable(path):
    try:
        ezdxf.readfile(path)
        return path
    except Exception:
        return None


if __name__ == "__main__":
    with open(sys.argv[1], encoding="utf-8") as f:
        paths = [p for p in f.read().split("\n") if p]
    with Pool(os.cpu_count() or 1) as pool:
        for p in pool.imap(readable, paths, chunksize=16):
            if p is not None:
                print(p)
