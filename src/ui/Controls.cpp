#include "ui/Controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

#include "ui/Keyboard.h"

namespace vorn::ui {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(place);
  return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text, const QRect& place) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setGeometry(place);
  return edit;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QRect& place) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(place);
  return button;
}

QPushButton* PictureButton(QWidget* parent, const char* name, ButtonPicture picture, const QString& hint,
                           QSize pictureSize) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setIcon(ButtonIcon(picture));
  button->setIconSize(pictureSize);
  button->setToolTip(hint);
  // A picture says nothing to a screen reader: the hint is its name.
  button->setAccessibleName(hint.trimmed());
  return button;
}

void ShowInFront(QWidget& window) {
  window.show();
  window.raise();
  window.activateWindow();
}

void FillBackground(QWidget* widget, const QColor& colour) {
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  // The text on it reads whatever the desktop's text colour, unless the
  // widget already chose its own.
  for (auto group : {QPalette::Active, QPalette::Inactive})
    if (!palette.isBrushSet(group, QPalette::WindowText))
      palette.setColor(group, QPalette::WindowText, ReadableTextOn(colour));
  widget->setPalette(palette);
}

void SetBaseColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, colour);
  // The desktop's text colour may be light in a dark theme.
  for (auto group : {QPalette::Active, QPalette::Inactive})
    palette.setColor(group, QPalette::Text, ReadableTextOn(colour));
  widget->setPalette(palette);
}

void KeepColourWhenDisabled(QLabel* label, const QColor& colour) {
  QPalette palette = label->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    palette.setColor(group, QPalette::WindowText, colour);
  label->setPalette(palette);
}

}  // namespace vorn::ui
