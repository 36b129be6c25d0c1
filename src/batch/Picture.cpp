#include "batch/Picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include "core/Errors.h"
#include "core/Files.h"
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
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!ui::PaintRadialGraph(layout).save(&buffer, "PNG"))
    throw FileError("The picture could not be saved to " + path + ".");
  WriteFileAtomically(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

}  // namespace vorn::batch
