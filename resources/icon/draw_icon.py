#!/usr/bin/python3
"""Draws the application icon, a black paw print on a glossy blue disc,
and writes it as an .ico: 256 px as PNG, then 128, 64, 48, 32 and 16 px as
32-bit bitmaps with alpha and an AND mask.

Needs Pillow (Debian: python3-pil). Usage: draw_icon.py OUT.ico [PREVIEW_DIR]
"""
import io
import math
import struct
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter

SIZES = [256, 128, 64, 48, 32, 16]
WORK = 1024  # drawing size; every image is scaled down from it


def radial(size, centre, radius, inner, outer):
    """A disc-filling gradient from inner (at centre) to outer (at radius)."""
    img = Image.new("RGBA", (size, size))
    px = img.load()
    cx, cy = centre
    for y in range(size):
        for x in range(size):
            t = min(1.0, math.hypot(x - cx, y - cy) / radius)
            px[x, y] = tuple(round(a + (b - a) * t) for a, b in zip(inner, outer)) + (255,)
    return img


def ellipse_mask(size, box, blur=0):
    mask = Image.new("L", (size, size), 0)
    ImageDraw.Draw(mask).ellipse(box, fill=255)
    return mask.filter(ImageFilter.GaussianBlur(blur)) if blur else mask


def draw(small):
    """The art at WORK px. small spreads the toes and softens the gloss, so
    that the paw still reads at 16 and 32 px."""
    s = WORK
    m = s * 0.04
    disc = ellipse_mask(s, (m, m, s - m, s - m))

    # Deep blue body lit from the upper left.
    body = radial(s // 4, (s * 0.36 / 4, s * 0.30 / 4), s * 0.75 / 4,
                  (90, 170, 255), (8, 40, 140)).resize((s, s), Image.BICUBIC)
    art = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    art.paste(body, (0, 0), disc)

    # Dark rim.
    rim = ImageChops.subtract(disc, ellipse_mask(s, (m + s * 0.025,) * 2 + (s - m - s * 0.025,) * 2))
    art.paste((5, 25, 90, 255), (0, 0), rim)

    # The paw: one main pad and four toes.
    paw = Image.new("L", (s, s), 0)

    def blob(cx, cy, rx, ry, angle=0):
        layer = Image.new("L", (s, s), 0)
        ImageDraw.Draw(layer).ellipse((cx - rx, cy - ry, cx + rx, cy + ry), fill=255)
        if angle:
            layer = layer.rotate(angle, center=(cx, cy), resample=Image.BICUBIC)
        paw.paste(255, (0, 0), layer)

    if small:
        blob(s * 0.50, s * 0.68, s * 0.20, s * 0.15)
        blob(s * 0.21, s * 0.44, s * 0.085, s * 0.105, 25)
        blob(s * 0.38, s * 0.25, s * 0.09, s * 0.115, 8)
        blob(s * 0.62, s * 0.25, s * 0.09, s * 0.115, -8)
        blob(s * 0.79, s * 0.44, s * 0.085, s * 0.105, -25)
    else:
        blob(s * 0.50, s * 0.62, s * 0.20, s * 0.14)
        blob(s * 0.41, s * 0.70, s * 0.13, s * 0.10)
        blob(s * 0.59, s * 0.70, s * 0.13, s * 0.10)
        blob(s * 0.25, s * 0.45, s * 0.075, s * 0.10, 25)
        blob(s * 0.39, s * 0.29, s * 0.08, s * 0.11, 8)
        blob(s * 0.61, s * 0.29, s * 0.08, s * 0.11, -8)
        blob(s * 0.75, s * 0.45, s * 0.075, s * 0.10, -25)
    art.paste((0, 0, 0, 255), (0, 0), paw)

    # Gloss: a soft white crescent over the upper half.
    gloss = ellipse_mask(s, (s * 0.14, s * 0.08, s * 0.86, s * 0.52), blur=s * 0.01)
    gloss = ImageChops.subtract(gloss, ellipse_mask(s, (s * 0.05, s * 0.30, s * 0.95, s * 1.1), blur=s * 0.02))
    gloss = ImageChops.multiply(gloss, Image.new("L", (s, s), 50 if small else 120))
    art.paste((255, 255, 255, 255), (0, 0), Image.composite(gloss, Image.new("L", (s, s), 0), disc))
    return art


def dib(img):
    """BITMAPINFOHEADER, bottom-up BGRA rows, then the AND mask."""
    w, h = img.size
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, w * h * 4 + ((w + 31) // 32) * 4 * h, 0, 0, 0, 0)
    px = img.load()
    colour = bytearray()
    mask = bytearray()
    stride = ((w + 31) // 32) * 4
    for y in reversed(range(h)):
        row = bytearray(stride)
        for x in range(w):
            r, g, b, a = px[x, y]
            colour += bytes((b, g, r, a))
            if a == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    return header + bytes(colour) + bytes(mask)


def main():
    out = sys.argv[1]
    preview = sys.argv[2] if len(sys.argv) > 2 else None
    large, small = draw(False), draw(True)
    images = []
    for size in SIZES:
        img = (small if size <= 32 else large).resize((size, size), Image.LANCZOS)
        if preview:
            img.save(f"{preview}/icon-{size}.png")
        if size == 256:
            buf = io.BytesIO()
            img.save(buf, "PNG", optimize=True)
            images.append(buf.getvalue())
        else:
            images.append(dib(img))
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, blob in zip(SIZES, images):
        data += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    with open(out, "wb") as f:
        f.write(data + b"".join(images))


if __name__ == "__main__":
    main()
