// e2e_input_burst: clicks and key presses sent to the X server in one go, so that
// the program receives them together.
//
//   e2e_input_burst click X Y | key KEYSYM  [...]
//
// A click is a left press and release at screen point (X, Y); a key goes to the
// window that has the focus. Sent one command at a time from a script, inputs
// arrive tenths of a second apart, and whether a short extraction is still running
// when the second one comes is luck. Sent together, the later ones wait in the
// program's queue while the handler of the first one runs, and are seen from
// inside it.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
    return 1;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "%s: the X server has no XTEST extension\n", argv[0]);
    XCloseDisplay(display);
    return 1;
  }
  int i = 1;
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "click") == 0 && i + 2 < argc) {
      XTestFakeMotionEvent(display, -1, std::atoi(argv[i + 1]), std::atoi(argv[i + 2]), CurrentTime);
      XTestFakeButtonEvent(display, 1, True, CurrentTime);
      XTestFakeButtonEvent(display, 1, False, CurrentTime);
      i += 2;
    } else if (std::strcmp(argv[i], "key") == 0 && i + 1 < argc) {
      const KeySym sym = XStringToKeysym(argv[i + 1]);
      const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
      if (code == 0) break;
      XTestFakeKeyEvent(display, code, True, CurrentTime);
      XTestFakeKeyEvent(display, code, False, CurrentTime);
      i += 1;
    } else {
      break;
    }
  }
  if (i < argc || argc < 2) {
    std::fprintf(stderr, "usage: %s click X Y | key KEYSYM [...]\n", argv[0]);
    XCloseDisplay(display);
    return 2;
  }
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
