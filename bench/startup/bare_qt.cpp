// The anchor of the start-up benchmarks: a bare Qt Widgets program with a
// main window, menu, tool and status bar, built with the suite's flags.  It
// reports its first paint and first idle as the suite's programs do
// (PELQUIN_STARTUP_REPORT, PELQUIN_EXIT_AT_IDLE), with the same routines.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "startup_marks.h"

namespace {

class Window : public QMainWindow {
 protected:
  void paintEvent(QPaintEvent* e) override {
    QMainWindow::paintEvent(e);
    static bool done = false;
    if (done) return;
    done = true;
    startupmarks::Paint();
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
    startupmarks::Idle();
    if (startupmarks::ExitAtIdle()) QApplication::exit(0);
  });
  return app.exec();
}
