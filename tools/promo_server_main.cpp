// promo-server: the local promotion server (tools/promo_server.h) on the command line.
//   promo-server [--port N] [--shape NAME]     then: house-escape --promo-host 127.0.0.1:N
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/promo_server.h"

int main(int argc, char** argv) {
  int port = 8642;
  he::promo::Shape shape = he::promo::Shape::Sample;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (a == "--shape" && i + 1 < argc && he::promo::shapeOf(argv[i + 1], shape)) {
      ++i;
    } else {
      std::fprintf(
          stderr,
          "usage: promo-server [--port N] [--shape sample|missing-fields|malformed|empty|error500|"
          "silent|oversized|redirect-loop|big-icons|text-icons|vast-icons|bad-links|"
          "long-titles|huge-title|title-lines|many-scans|not-utf8|many-entries|deep-feed]\n");
      return 64;
    }
  }
  // Ctrl-C and TERM are waited for here, not handled: the server's threads never see them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  he::promo::Server server(port);
  if (!server.listening()) {
    std::fprintf(stderr, "promo-server: cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  server.setShape(shape);
  std::printf(
      "promo-server: feed at http://%s/admin/new_xmlview.php (%s); play with --promo-host %s\n",
      server.host().c_str(), he::promo::shapeName(shape), server.host().c_str());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stopSignals, &signal);
  server.stop();
  return 0;
}
