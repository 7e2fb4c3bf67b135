/* close_window WINDOW: asks an X window to close the way its close box would, by
 * sending it the ICCCM WM_DELETE_WINDOW message (a WM_PROTOCOLS client message).
 * On a display without a window manager nothing else does that: `xdotool windowclose`
 * destroys the window under the program, and Alt+F4 needs a window manager.
 * scripts/run.sh uses it to end the editor on its virtual display.
 * WINDOW is a window id in decimal (as `xdotool search` prints it) or 0x hexadecimal.
 * Exit status: 0 when the message was sent, 1 when it could not be, 2 on bad usage. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

static int failed = 0;

static int NoteError(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  failed = 1;
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: close_window WINDOW\n");
    return 2;
  }
  char* end = NULL;
  const unsigned long id = strtoul(argv[1], &end, 0);
  if (end == argv[1] || *end != '\0' || id == 0) {
    fprintf(stderr, "close_window: not a window id: %s\n", argv[1]);
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "close_window: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(NoteError);
  const Window window = (Window)id;
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);

  int takesPart = 0;
  Atom* list = NULL;
  int count = 0;
  if (XGetWMProtocols(display, window, &list, &count) != 0) {
    for (int i = 0; i < count; ++i) takesPart |= list[i] == deleteWindow;
    XFree(list);
  }
  XSync(display, False);
  if (failed) {
    fprintf(stderr, "close_window: no window %s\n", argv[1]);
    XCloseDisplay(display);
    return 1;
  }
  if (!takesPart) {
    fprintf(stderr, "close_window: window %s does not take WM_DELETE_WINDOW\n", argv[1]);
    XCloseDisplay(display);
    return 1;
  }

  XEvent event = {0};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)deleteWindow;
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  if (failed) {
    fprintf(stderr, "close_window: the message to window %s was refused\n", argv[1]);
    return 1;
  }
  return 0;
}
