// The anchor of the start-up benchmarks: a bare Qt Widgets program with a
// main window, menu, tool and status bar, built with the suite's flags.  It
// reports its first paint and first idle as the suite's programs do
// (PELQUIN_STARTUP_REPORT, PELQUIN_EXIT_AT_IDLE).
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long long NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

long RssKb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
  std::fclose(f);
  return kb;
}

void Append(const char* text) {
  const char* path = std::getenv("PELQUIN_STARTUP_REPORT");
  if (!path || !*path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fputs(text, f);
    std::fclose(f);
  }
}

class Window : public QMainWindow {
 protected:
  void paintEvent(QPaintEvent* e) override {
    QMainWindow::paintEvent(e);
    static bool done = false;
    if (done) return;
    done = true;
    char text[64];
    std::snprintf(text, sizeof text, "paint %lld\n", NowNs());
    Append(text);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Window w;
  QMenu* file = w.menuBar()->addMenu("&File");
  file->addAction("E&xit", &app, &QApplication::quit);
  w.menuBar()->addMenu("&View");
  w.menuBar()->addMenu("&Help");
  QToolBar* tools = w.addToolBar("Tools");
  tools->addAction("New");
  tools->addAction("Open");
  w.statusBar()->showMessage("Ready");
  w.setCentralWidget(new QLabel("Bare"));
  w.resize(640, 480);
  w.show();
  bool idleSeen = false;
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&] {
    if (idleSeen) return;
    idleSeen = true;
    char text[96];
    std::snprintf(text, sizeof text, "idle %lld %ld\n", NowNs(), RssKb());
    Append(text);
    const char* exitAtIdle = std::getenv("PELQUIN_EXIT_AT_IDLE");
    if (exitAtIdle && std::strcmp(exitAtIdle, "1") == 0) QApplication::exit(0);
  });
  return app.exec();
}
