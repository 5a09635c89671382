/* Drops a folder onto an X window the way a file manager does: the XDND
   protocol (version 5), offering the folder as text/uri-list.
   Usage: x_drop WINDOW_ID ROOT_X ROOT_Y PATH
   Exit status 0 when the window took the drop, 1 otherwise. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>

static Display* display;
static Window source, target;
static Atom xdnd_aware, xdnd_selection, xdnd_enter, xdnd_position, xdnd_status, xdnd_drop,
    xdnd_finished, xdnd_leave, xdnd_action_copy, uri_list;
static char uri[8192];

static void Send(Atom type, long l1, long l2, long l3, long l4) {
  XEvent event;
  memset(&event, 0, sizeof(event));
  event.xclient.type = ClientMessage;
  event.xclient.display = display;
  event.xclient.window = target;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)source;
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(display, target, False, NoEventMask, &event);
  XFlush(display);
}

/* "file://" and the path, every byte but unreserved ones and "/" escaped. */
static void MakeUri(const char* path) {
  static const char hex[] = "0123456789ABCDEF";
  size_t at = (size_t)snprintf(uri, sizeof(uri), "file://");
  for (const unsigned char* p = (const unsigned char*)path; *p != 0 && at + 6 < sizeof(uri); ++p) {
    if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ||
        strchr("-._~/", *p) != NULL) {
      uri[at++] = (char)*p;
    } else {
      uri[at++] = '%';
      uri[at++] = hex[*p >> 4];
      uri[at++] = hex[*p & 15];
    }
  }
  uri[at++] = '\r';
  uri[at++] = '\n';
  uri[at] = 0;
}

/* Serves the selection to the target; returns 1 once an event of `wanted`
   type came, 0 after `seconds` without one. Fills `got`. */
static int WaitFor(Atom wanted, int seconds, XEvent* got) {
  for (int tick = 0; tick < seconds * 20;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == SelectionRequest) {
        XSelectionRequestEvent* request = &event.xselectionrequest;
        XEvent reply;
        memset(&reply, 0, sizeof(reply));
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request->requestor;
        reply.xselection.selection = request->selection;
        reply.xselection.target = request->target;
        reply.xselection.time = request->time;
        reply.xselection.property = None;
        if (request->target == uri_list) {
          Atom property = request->property != None ? request->property : request->target;
          XChangeProperty(display, request->requestor, property, uri_list, 8, PropModeReplace,
                          (const unsigned char*)uri, (int)strlen(uri));
          reply.xselection.property = property;
        }
        XSendEvent(display, request->requestor, False, NoEventMask, &reply);
        XFlush(display);
      } else if (event.type == ClientMessage && event.xclient.message_type == wanted) {
        *got = event;
        return 1;
      }
    }
    struct timeval wait = {0, 50000};
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(display), &fds);
    if (select(ConnectionNumber(display) + 1, &fds, NULL, NULL, &wait) == 0) ++tick;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: %s window-id root-x root-y path\n", argv[0]);
    return 2;
  }
  display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "x_drop: cannot open the display\n");
    return 1;
  }
  target = (Window)strtoul(argv[1], NULL, 0);
  const long x = strtol(argv[2], NULL, 10), y = strtol(argv[3], NULL, 10);
  MakeUri(argv[4]);
  xdnd_aware = XInternAtom(display, "XdndAware", False);
  xdnd_selection = XInternAtom(display, "XdndSelection", False);
  xdnd_enter = XInternAtom(display, "XdndEnter", False);
  xdnd_position = XInternAtom(display, "XdndPosition", False);
  xdnd_status = XInternAtom(display, "XdndStatus", False);
  xdnd_drop = XInternAtom(display, "XdndDrop", False);
  xdnd_finished = XInternAtom(display, "XdndFinished", False);
  xdnd_leave = XInternAtom(display, "XdndLeave", False);
  xdnd_action_copy = XInternAtom(display, "XdndActionCopy", False);
  uri_list = XInternAtom(display, "text/uri-list", False);

  Atom type;
  int format;
  unsigned long count, left;
  unsigned char* data = NULL;
  if (XGetWindowProperty(display, target, xdnd_aware, 0, 1, False, AnyPropertyType, &type,
                         &format, &count, &left, &data) != Success ||
      count == 0) {
    fprintf(stderr, "x_drop: the window takes no drops (no XdndAware)\n");
    return 1;
  }
  XFree(data);

  source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, xdnd_selection, source, CurrentTime);
  Send(xdnd_enter, 5L << 24, (long)uri_list, 0, 0);
  Send(xdnd_position, 0, (x << 16) | (y & 0xFFFF), CurrentTime, (long)xdnd_action_copy);
  XEvent reply;
  if (!WaitFor(xdnd_status, 10, &reply)) {
    fprintf(stderr, "x_drop: no XdndStatus\n");
    return 1;
  }
  if ((reply.xclient.data.l[1] & 1) == 0) {
    Send(xdnd_leave, 0, 0, 0, 0);
    fprintf(stderr, "x_drop: the window refused the drag\n");
    return 1;
  }
  Send(xdnd_drop, 0, CurrentTime, 0, 0);
  if (!WaitFor(xdnd_finished, 10, &reply)) {
    fprintf(stderr, "x_drop: no XdndFinished\n");
    return 1;
  }
  const int accepted = (reply.xclient.data.l[1] & 1) != 0;
  XCloseDisplay(display);
  if (!accepted) fprintf(stderr, "x_drop: the window did not take the drop\n");
  return accepted ? 0 : 1;
}
