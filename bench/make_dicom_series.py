#!/usr/bin/python3
"""A CT series for the benchmarks: SLICES files of COLUMNS x ROWS signed
16-bit pixels (a smooth bone-like field, rescale slope 1, intercept -1024),
written by dcmtk's dump2dcm in explicit little endian.
Usage: make_dicom_series.py FOLDER COLUMNS ROWS SLICES [PIXEL_MM [SLICE_MM]]
"""
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import numpy as np

folder = sys.argv[1]
columns, rows, slices = (int(a) for a in sys.argv[2:5])
pixel = float(sys.argv[5]) if len(sys.argv) > 5 else 0.5
step = float(sys.argv[6]) if len(sys.argv) > 6 else pixel
os.makedirs(folder, exist_ok=True)

y, x = np.meshgrid(np.arange(rows, dtype=np.float32), np.arange(columns, dtype=np.float32),
                   indexing="ij")
plane = 1424 + 300 * np.sin(x / 40) * np.cos(y / 50)
study = "1.2.826.0.1.3680043.9.7777.9"
series = study + ".1"


def write(k):
    base = os.path.join(folder, "slice%04d" % k)
    (plane + 2 * k).astype("<i2").tofile(base + ".raw")
    with open(base + ".dump", "w") as dump:
        dump.write("(0008,0008) CS [ORIGINAL\\PRIMARY\\AXIAL]\n"
                   "(0008,0016) UI =CTImageStorage\n"
                   "(0008,0018) UI [%s.2.%d]\n"
                   "(0008,0060) CS [CT]\n"
                   "(0010,0010) PN [Bench^Series]\n"
                   "(0018,0050) DS [%g]\n"
                   "(0020,000d) UI [%s]\n"
                   "(0020,000e) UI [%s]\n"
                   "(0020,0013) IS [%d]\n"
                   "(0020,0032) DS [0\\0\\%g]\n"
                   "(0020,0037) DS [1\\0\\0\\0\\1\\0]\n"
                   "(0028,0002) US 1\n"
                   "(0028,0004) CS [MONOCHROME2]\n"
                   "(0028,0010) US %d\n"
                   "(0028,0011) US %d\n"
                   "(0028,0030) DS [%g\\%g]\n"
                   "(0028,0100) US 16\n"
                   "(0028,0101) US 16\n"
                   "(0028,0102) US 15\n"
                   "(0028,0103) US 1\n"
                   "(0028,1052) DS [-1024]\n"
                   "(0028,1053) DS [1]\n"
                   "(7fe0,0010) OW =%s.raw\n"
                   % (study, k + 1, step, study, series, k + 1, k * step, rows, columns, pixel,
                      pixel, base))
    subprocess.run(["dump2dcm", "+te", base + ".dump", base + ".dcm"], check=True)
    os.remove(base + ".raw")
    os.remove(base + ".dump")


with ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
    list(pool.map(write, range(slices)))
