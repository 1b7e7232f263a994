#!/usr/bin/env python3
"""Prints the X pointer's picture as "WxH+XHOT+YHOT CHECKSUM", to tell one
pointer from another on a test display (an animated hourglass differs from
frame to frame in its pixels only)."""
import ctypes
import sys


class CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong),
                ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


x11 = ctypes.CDLL("libX11.so.6")
xfixes = ctypes.CDLL("libXfixes.so.3")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit(2)
image = xfixes.XFixesGetCursorImage(display)
if not image:
    sys.exit(2)
c = image.contents
checksum = 0
for i in range(c.width * c.height):
    checksum = (checksum * 31 + c.pixels[i]) % (1 << 64)
print(f"{c.width}x{c.height}+{c.xhot}+{c.yhot} {checksum:x}")
