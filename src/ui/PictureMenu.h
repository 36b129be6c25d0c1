// The context menu of every picture of the program (bar charts, drawings,
// rendered graphs, histograms): Copy image, and Save as PNG at 1x, 2x or 3x
// its size, or as SVG. Each format is drawn by the picture's own painting
// code, so the SVG is the vector form, not a bitmap in a wrapper.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <string>

class QImage;
class QPainter;
class QWidget;

namespace vorn::ui {

class Prompts;

struct PictureSource {
  // Paints the picture into the rectangle (0, 0, size) of the painter.
  std::function<void(QPainter&, const QRect&)> paint;
  // The picture's size at 1x; an empty size means there is no picture yet.
  std::function<QSize()> size;
  // Where the right button has another use (a histogram's bars show their
  // frequency), the menu opens only where this says yes; unset: everywhere.
  std::function<bool(const QPoint&)> menuAt = {};
  // A picture whose logic writes its own SVG document (UTF-8) saves that one.
  std::function<std::string()> svgText = {};
  // Throws the window's refusal when the picture shows a result of an older
  // version of the table: such a picture is not saved. Unset: always saved.
  std::function<void()> requireCurrent = {};
};

// The picture at a scale, as an image (white background).
QImage PictureImage(const PictureSource& source, int scale);
// Writes the picture as SVG; throws VornError when the file cannot be written.
void SavePictureSvg(const PictureSource& source, const QString& path, const QString& title);
// Writes the picture as SVG when the path ends in .svg, else as PNG at its
// size; whole or not at all. Throws VornError ("... could not be saved ...").
void SavePictureFile(const PictureSource& source, const QString& path, const QString& title);

// Puts the menu on the widget (it opens on a right click). A picture that is
// not there yet says so instead of saving an empty file.
void InstallPictureMenu(QWidget& widget, Prompts& prompts, PictureSource source);

}  // namespace vorn::ui
