#!/usr/bin/env python3
"""Prints the X pointer's picture as "WxH+XHOT+YHOT", to tell one pointer
from another on a test display (an animated hourglass keeps its size and
hot spot from frame to frame)."""
import ctypes
import ctypes.util
import sys


class CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.c_void_p),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")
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
print(f"{c.width}x{c.height}+{c.xhot}+{c.yhot}")
