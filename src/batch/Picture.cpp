#include "batch/Picture.h"

#include <QGuiApplication>
#include <QImage>
#include <QString>

#include "core/Errors.h"
#include "graph/RadialDrawing.h"

namespace vorn::batch {

void SaveRadialPng(const RadialLayout& layout, const std::string& path) {
  // Text needs a running application, for this one picture; no screen is
  // needed for an image.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "vorn-batch";
  char* argv[] = {name, nullptr};
  // Qt's notes about the desktop it runs on have no place in the output.
  const QtMessageHandler former =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  QGuiApplication app(argc, argv);
  qInstallMessageHandler(former);
  const QImage image = ui::PaintRadialGraph(layout);
  if (!image.save(QString::fromLocal8Bit(path.c_str()), "PNG"))
    throw VornError("The picture could not be saved to " + path + ".");
}

}  // namespace vorn::batch
