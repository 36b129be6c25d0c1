// Small constructors of the controls every window places: named labels, edit
// boxes and buttons at a given place, picture buttons, colours that stay put,
// and windows brought to the front. Each control gets the objectName the
// window's code and tests look it up by.
#pragma once

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>

#include "ui/ButtonPictures.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vorn::ui {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& place);
QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text, const QRect& place);
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QRect& place);
// A button showing one of the program's pictures, with its hint; the caller
// places or sizes it.
QPushButton* PictureButton(QWidget* parent, const char* name, ButtonPicture picture, const QString& hint,
                           QSize pictureSize);

// Shows a window of its own above the others, with the keyboard, its whole
// frame inside the screen's free area (KeepOnScreen).
void ShowInFront(QWidget& window);
// Moves, and if need be shrinks, a shown window so that its frame lies
// inside the available area of its screen.
void KeepOnScreen(QWidget& window);

// Esc closes (hides) the window when no control in it had a use for the key:
// an open cell editor keeps its Esc to drop the edit, so the window stays
// while an edit is in progress. Dialogs have this of their own.
void CloseOnEscape(QWidget& window);

// Paints the widget's background in the colour.
void FillBackground(QWidget* widget, const QColor& colour);
// The colour of the widget's text fields (a grid's cells, an edit box).
void SetBaseColour(QWidget* widget, const QColor& colour);
// The label's text keeps its colour when the label (or its panel) is disabled.
void KeepColourWhenDisabled(QLabel* label, const QColor& colour);

}  // namespace vorn::ui
