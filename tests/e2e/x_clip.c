/* Prints the text on the X clipboard (the CLIPBOARD selection, asked for as
   UTF8_STRING), the way a program pastes it. Usage: x_clip
   Exit status 0 when the owner handed text over, 1 when there is none or it
   did not answer within ten seconds. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <sys/select.h>

/* Waits up to ten seconds for the owner's answer. */
static int WaitForSelection(Display* display, Window window, XEvent* event) {
  const int fd = ConnectionNumber(display);
  for (int waited = 0; waited < 100;) {
    while (XPending(display) > 0) {
      XNextEvent(display, event);
      if (event->type == SelectionNotify && event->xselection.requestor == window) return 1;
    }
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(fd, &ready);
    struct timeval tenth = {0, 100000};
    if (select(fd + 1, &ready, NULL, NULL, &tenth) == 0) ++waited;
  }
  return 0;
}

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "x_clip: cannot open the display\n");
    return 1;
  }
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom property = XInternAtom(display, "X_CLIP_TEXT", False);
  XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
  XFlush(display);
  XEvent event;
  if (!WaitForSelection(display, window, &event) || event.xselection.property == None) {
    fprintf(stderr, "x_clip: no text on the clipboard\n");
    return 1;
  }
  Atom type;
  int format;
  unsigned long items, left;
  unsigned char* data = NULL;
  /* Up to 4 MB: far more than a preview's rows. */
  if (XGetWindowProperty(display, window, property, 0, 1L << 20, True, AnyPropertyType, &type,
                         &format, &items, &left, &data) != Success ||
      data == NULL) {
    fprintf(stderr, "x_clip: the text could not be read\n");
    return 1;
  }
  fwrite(data, 1, items * (unsigned long)(format / 8), stdout);
  XFree(data);
  XCloseDisplay(display);
  return 0;
}
