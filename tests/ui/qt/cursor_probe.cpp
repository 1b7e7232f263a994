// Prints the X pointer's current picture as "WxH+X+Y CHECKSUM", for telling
// one pointer from another on a test display.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 2;
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (image == nullptr) return 2;
  unsigned long sum = 0;
  for (int i = 0; i < image->width * image->height; ++i) sum = sum * 31 + image->pixels[i];
  std::printf("%dx%d+%d+%d %lx\n", image->width, image->height, image->xhot, image->yhot, sum);
  XFree(image);
  XCloseDisplay(display);
  return 0;
}
