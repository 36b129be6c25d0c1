/*
 * Turns a picture described by callbacks into an image, PNG bytes or SVG bytes, and hands the
 * result to the clipboard or to a file. The menu handler and the two save functions share the same
 * encoders, which check the source, have it paint itself and return the whole result in memory.
 * Only then is a file written, so a refusal or a failed encoding leaves the disk as it was.
 * Problems travel as exceptions, and for the menu RunHandler shows them.
 */
#include "ui/PictureMenu.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSvgGenerator>
#include <QWidget>

#include "core/Errors.h"
#include "core/Files.h"
#include "ui/Prompts.h"
#include "ui/SaveNames.h"
#include "ui/Text.h"

namespace vorn::ui {

namespace {

constexpr const char* kNoPicture = "There is no picture to copy or save yet.";

// An unset size callback counts as no picture: a default QSize is empty, as is one with a zero or
// negative side.
QSize CheckedSize(const PictureSource& source) {
  const QSize size = source.size ? source.size() : QSize();
  if (size.isEmpty()) throw vorn::VornError(kNoPicture);
  return size;
}

}  // namespace

// The source paints in its 1x coordinates at any scale, because the painter does the enlarging: a
// 200 by 100 picture at scale 3 is redrawn on 600 by 300 pixels, not stretched from a small
// bitmap.
QImage PictureImage(const PictureSource& source, int scale) {
  const QSize size = CheckedSize(source);
  QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so the fill must come before painting.
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(scale, scale);
  source.paint(painter, QRect(QPoint(0, 0), size));
  return image;
}

namespace {

// A picture of an older result is refused before anything is written.
void RequireCurrentPicture(const PictureSource& source) {
  if (source.requireCurrent) source.requireCurrent();
}

std::string SvgBytes(const PictureSource& source, const QString& title) {
  RequireCurrentPicture(source);
  const QSize size = CheckedSize(source);
  // A source with its own document still passes both checks above, but its text is returned as it
  // is, without the title.
  if (source.svgText) return source.svgText();
  QBuffer bytes;
  bytes.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&bytes);
  svg.setSize(size);
  svg.setViewBox(QRect(QPoint(0, 0), size));
  svg.setTitle(title);
  {
    // The painter must be gone before the buffer is read, since the generator completes the
    // document when painting ends; hence the inner block.
    QPainter painter(&svg);
    source.paint(painter, QRect(QPoint(0, 0), size));
  }
  return bytes.data().toStdString();
}

std::string PngBytes(const PictureSource& source, int scale) {
  RequireCurrentPicture(source);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!PictureImage(source, scale).save(&buffer, "PNG"))
    throw vorn::VornError("The picture could not be turned into PNG.");
  return bytes.toStdString();
}

}  // namespace

void SavePictureSvg(const PictureSource& source, const QString& path, const QString& title) {
  vorn::WriteFileAtomically(PathFromQString(path), SvgBytes(source, title));
}

void SavePictureFile(const PictureSource& source, const QString& path, const QString& title) {
  const bool vector = path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive);
  // Encoded outside the try block, so that a refusal keeps its own wording and only a failed write
  // gets the path in front.
  const std::string bytes = vector ? SvgBytes(source, title) : PngBytes(source, 1);
  try {
    vorn::WriteFileAtomically(PathFromQString(path), bytes);
  } catch (const vorn::VornError& error) {
    throw vorn::VornError("The picture could not be saved to " + PathFromQString(path) + ": " + error.what());
  }
}

// The connection keeps its own copy of the source but only a reference to the prompts, which must
// outlive the widget.
void InstallPictureMenu(QWidget& widget, Prompts& prompts, PictureSource source) {
  widget.setContextMenuPolicy(Qt::CustomContextMenu);
  QWidget* target = &widget;
  QObject::connect(&widget, &QWidget::customContextMenuRequested, &widget,
                   [target, &prompts, source = std::move(source)](const QPoint& at) {
                     QMenu menu(target);
                     QAction* copy = menu.addAction(QStringLiteral("Copy image"));
                     menu.addSeparator();
                     menu.addAction(QStringLiteral("Save as PNG..."));  // 1x: neither of the others
                     QAction* png2 = menu.addAction(QStringLiteral("Save as PNG, twice the size..."));
                     QAction* png3 = menu.addAction(QStringLiteral("Save as PNG, three times the size..."));
                     QAction* svg = menu.addAction(QStringLiteral("Save as SVG..."));
                     QAction* chosen = menu.exec(target->mapToGlobal(at));
                     if (!chosen) return;
                     RunHandler(prompts, target->window(), [&] {
                       if (chosen == copy) {
                         // Made before the clipboard is touched, so a missing picture leaves the
                         // old contents there.
                         const QImage image = PictureImage(source, 1);
                         if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(image);
                         return;
                       }
                       // Refused before the file dialog, as the windows' own saves are.
                       RequireCurrentPicture(source);
                       const bool vector = chosen == svg;
                       const QString extension = vector ? QStringLiteral(".svg") : QStringLiteral(".png");
                       const QString answer = prompts.SaveFileName(
                           target->window(),
                           SuggestedSaveName(*target, QStringLiteral("picture"), extension));
                       if (answer.isEmpty()) return;
                       const QString path = WithExtension(answer, extension);
                       if (vector) {
                         SavePictureSvg(source, path, target->window()->windowTitle());
                         return;
                       }
                       const int scale = chosen == png3 ? 3 : chosen == png2 ? 2 : 1;
                       // PngBytes asks requireCurrent again, so a result that became outdated
                       // while the file dialog was open is still refused.
                       vorn::WriteFileAtomically(PathFromQString(path), PngBytes(source, scale));
                     });
                   });
}

}  // namespace vorn::ui
