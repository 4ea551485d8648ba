/* Drops a file on a window as a file manager does, by the X drag-and-drop
   protocol (XDND): the window's program receives it exactly as it would
   from the desktop, built in its own memory.
   Usage: xdnd-drop X_WINDOW UNIX_PATH [TIMEOUT_SECONDS]
   Exits 0 once the window has taken the drop. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

/* One connection and its atoms serve the whole run: main fills them before the first Send, and
   Answer compares requests against them. */
static Display* display;
static Atom enter, position, status, drop, finished, selection, copy, uriList;

/* Each XDND message carries the source window in l[0], which tells the target where to send its
   replies. */
static void Send(Window target, Atom type, long l1, long l2, long l3, long l4, Window source) {
    XEvent e = {0};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)source;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    /* With an empty event mask the server delivers to the client that created the target window,
       whatever events that client selected. */
    XSendEvent(display, target, False, NoEventMask, &e);
    XFlush(display);
}

/* Hands the file over whenever the target asks for the dragged data. */
static void Answer(const XSelectionRequestEvent* request, const char* uri) {
    XEvent reply = {0};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request->requestor;
    reply.xselection.selection = request->selection;
    reply.xselection.target = request->target;
    reply.xselection.time = request->time;
    /* None tells the requestor that the conversion was refused; it stands for every target but
       text/uri-list. */
    reply.xselection.property = None;
    if (request->target == uriList) {
        /* Obsolete requestors may leave the property None; the convention is then to use the
           target atom as the property's name. */
        Atom property = request->property ? request->property : request->target;
        XChangeProperty(display, request->requestor, property, uriList, 8, PropModeReplace,
                        (const unsigned char*)uri, (int)strlen(uri));
        reply.xselection.property = property;
    }
    XSendEvent(display, request->requestor, False, NoEventMask, &reply);
    XFlush(display);
}

/* The next event for source before the deadline; 0 when none came. */
static int Next(XEvent* e, time_t deadline) {
    /* Events Xlib has already read no longer make the socket readable, so its queue is checked
       before select. The deadline counts only while that queue is empty. */
    while (!XPending(display)) {
        if (time(NULL) >= deadline) return 0;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(display), &fds);
        /* Waking every 0.1 s lets the deadline be noticed on a silent connection; select may
           change both the set and the timeout, so each round rebuilds them. */
        struct timeval tick = {0, 100000};
        select(ConnectionNumber(display) + 1, &fds, NULL, NULL, &tick);
    }
    XNextEvent(display, e);
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: xdnd-drop X_WINDOW UNIX_PATH [TIMEOUT_SECONDS]\n");
        return 2;
    }
    const time_t deadline = time(NULL) + (argc > 3 ? atoi(argv[3]) : 10);
    if (!(display = XOpenDisplay(NULL))) {
        fprintf(stderr, "xdnd-drop: no display\n");
        return 1;
    }
    enter = XInternAtom(display, "XdndEnter", False);
    position = XInternAtom(display, "XdndPosition", False);
    status = XInternAtom(display, "XdndStatus", False);
    drop = XInternAtom(display, "XdndDrop", False);
    finished = XInternAtom(display, "XdndFinished", False);
    selection = XInternAtom(display, "XdndSelection", False);
    copy = XInternAtom(display, "XdndActionCopy", False);
    uriList = XInternAtom(display, "text/uri-list", False);

    Window root = DefaultRootWindow(display);
    /* Base 0 takes the window id in decimal or, with 0x, in hexadecimal. */
    Window target = (Window)strtoul(argv[1], NULL, 0);
    /* The point dropped on: the middle of the window, on the screen. */
    XWindowAttributes at;
    XGetWindowAttributes(display, target, &at);
    int x, y;
    Window child;
    XTranslateCoordinates(display, target, root, at.width / 2, at.height / 2, &x, &y, &child);

    char uri[8192];
    snprintf(uri, sizeof uri, "file://%s\r\n", argv[2]);
    /* Never mapped: it exists to own the selection and to receive the target's replies. */
    Window source = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    /* Owned before the first message, since the target may ask for the data as soon as it hears of
       the drag. */
    XSetSelectionOwner(display, selection, source, CurrentTime);

    /* The protocol version, 5, sits in the top byte (0x05000000); bit 0 clear means the types
       offered fit in the three slots that follow. */
    Send(target, enter, 5L << 24, (long)uriList, 0, 0, source);
    /* Root coordinates share one long: x 300, y 200 gives 0x012C00C8. */
    Send(target, position, 0, ((long)x << 16) | y, CurrentTime, (long)copy, source);
    int dropped = 0;
    for (XEvent e; Next(&e, deadline);) {
        if (e.type == SelectionRequest) {
            /* Served before and after the drop alike, as the target chooses when to read. */
            Answer(&e.xselectionrequest, uri);
        } else if (e.type == ClientMessage && e.xclient.message_type == status && !dropped) {
            /* Bit 0 of the status says whether the target would accept a drop here. */
            if (!(e.xclient.data.l[1] & 1)) {
                fprintf(stderr, "xdnd-drop: the window does not take the file\n");
                return 1;
            }
            Send(target, drop, 0, CurrentTime, 0, 0, source);
            /* Further status messages are then ignored, so the drop is sent once. */
            dropped = 1;
        } else if (e.type == ClientMessage && e.xclient.message_type == finished) {
            XCloseDisplay(display);
            return 0;
        }
    }
    fprintf(stderr, "xdnd-drop: no answer from the window in time\n");
    return 1;
}
