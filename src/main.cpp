// qcfee: the program's entry point.
#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>

#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QString::fromUtf8("晴川宇收费软件(A4.6)"));
  window.showMaximized();
  return app.exec();
}
