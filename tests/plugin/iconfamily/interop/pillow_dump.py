# Writes every image Pillow reads from an icon file as raw RGBA bytes, one file per size:
#   pillow_dump.py FILE.icns OUTDIR     ->  OUTDIR/pillow_<points>x<scale>.rgba, one line each
import sys
import warnings

warnings.simplefilter("ignore")
from PIL import Image

path, out = sys.argv[1], sys.argv[2]
with Image.open(path) as first:
    sizes = sorted(first.info["sizes"])
for size in sizes:
    # A fresh image per size: Pillow keeps the first image it loads.
    with Image.open(path) as im:
        im.size = size
        im.load()
        rgba = im.convert("RGBA")
        name = "pillow_%dx%d.rgba" % (size[0], size[2])
        with open("%s/%s" % (out, name), "wb") as f:
            f.write(rgba.tobytes())
        print(name, rgba.size[0])
