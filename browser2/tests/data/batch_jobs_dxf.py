# The batch jobs of a drawing as another program sees them.
#   python3 batch_jobs_dxf.py read DRAWING.dxf
#     prints, per job of "OV4BATCHSTORAGEDICT" in order, "job <name>" and one line "<code> <value>"
#     per item of its record.
#   python3 batch_jobs_dxf.py cut DRAWING.dxf
#     writes a drawing whose job "Cut" holds one whole task and a second one cut after its text, and
#     whose job "Foreign" holds one whole task and one with a code 70 where the kind belongs.
#   python3 batch_jobs_dxf.py job IN.dxf OUT.dxf NAME TASK...
#     copies the drawing with a job NAME added, a TASK being "kind|text|file type|flags|daylight".
import sys

import ezdxf

mode, path = sys.argv[1], sys.argv[2]
if mode == "read":
    doc = ezdxf.readfile(path)
    jobs = doc.rootdict.get("OV4BATCHSTORAGEDICT")
    for name, record in jobs.items():
        print("job", name)
        for tag in record.tags:
            print(tag.code, tag.value)
elif mode == "job":
    doc = ezdxf.readfile(path)
    jobs = doc.rootdict.get("OV4BATCHSTORAGEDICT") or doc.rootdict.add_new_dict("OV4BATCHSTORAGEDICT")
    chain = [(102, "{")]
    for task in sys.argv[5:]:
        kind, text, filetype, flags, daylight = task.split("|")
        numbers = [int(filetype), int(flags), 0, int(daylight), 0, 0, 0, 0]
        chain += [(102, "{"), (60, int(kind)), (2, text)] + [(61 + i, v) for i, v in enumerate(numbers)] + [(102, "}")]
    jobs.add_xrecord(sys.argv[4]).reset(chain + [(102, "{")])
    doc.saveas(sys.argv[3])
else:
    doc = ezdxf.new("R2010")
    jobs = doc.rootdict.add_new_dict("OV4BATCHSTORAGEDICT")

    def task(kind, text):
        return [(102, "{"), (60, kind), (2, text)] + [(61 + i, i + 1) for i in range(8)] + [(102, "}")]

    cut = jobs.add_xrecord("Cut")
    cut.reset([(102, "{")] + task(7, "whole") + [(102, "{"), (60, 4), (2, "cut")])
    foreign = jobs.add_xrecord("Foreign")
    foreign.reset([(102, "{")] + task(9, "whole") + [(102, "{"), (70, 4), (2, "x")] + task(3, "after") + [(102, "{")])
    doc.saveas(path)
