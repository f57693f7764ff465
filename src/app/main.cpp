#include "platform/Folders.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("VornZUD");

  QString error;
  if (!Folders::Init(QApplication::arguments(), &error)) {
    QMessageBox::critical(nullptr, "VornZUD", error);
    return 1;
  }

  QMainWindow window;
  window.setWindowTitle("VornZUD");
  auto* label = new QLabel("VornZUD", &window);
  label->setAlignment(Qt::AlignCenter);
  window.setCentralWidget(label);
  window.resize(1024, 700);
  window.show();
  return QApplication::exec();
}
