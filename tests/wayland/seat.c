/* A weston module that gives a compositor without input devices (its headless backend) one seat
 * with a pointer and a keyboard, and with HE_WESTON_TOUCH=1 a touch screen too, as a phone's
 * compositor has. Without a seat, SDL 2.26's Wayland driver fails to start (it reads the seat's
 * state at start-up). Loaded with `weston --modules=/path/to/he_weston_seat.so`. */
#include <libweston/libweston.h>
#include <stdlib.h>
#include <string.h>

/* libweston exports these for its backends; its installed headers do not declare them. */
void weston_seat_init(struct weston_seat *seat, struct weston_compositor *ec,
                      const char *seat_name);
void weston_seat_init_pointer(struct weston_seat *seat);
int weston_seat_init_keyboard(struct weston_seat *seat, struct xkb_keymap *keymap);
void weston_seat_init_touch(struct weston_seat *seat);
void weston_seat_release(struct weston_seat *seat);

struct he_seat {
  struct weston_seat seat;
  struct wl_listener destroyed;
};

static void compositor_destroyed(struct wl_listener *listener, void *data) {
  struct he_seat *s = wl_container_of(listener, s, destroyed);
  (void)data;
  wl_list_remove(&s->destroyed.link);
  weston_seat_release(&s->seat);
  free(s);
}

WL_EXPORT int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[]) {
  (void)argc;
  (void)argv;
  struct he_seat *s = calloc(1, sizeof *s);
  if (!s) return -1;
  weston_seat_init(&s->seat, compositor, "seat0");
  weston_seat_init_pointer(&s->seat);
  if (weston_seat_init_keyboard(&s->seat, NULL) < 0) {
    weston_seat_release(&s->seat);
    free(s);
    return -1;
  }
  const char *touch = getenv("HE_WESTON_TOUCH");
  if (touch && strcmp(touch, "1") == 0) weston_seat_init_touch(&s->seat);
  s->destroyed.notify = compositor_destroyed;
  wl_signal_add(&compositor->destroy_signal, &s->destroyed);
  return 0;
}
