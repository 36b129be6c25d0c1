// The file name a save dialog proposes for a grid or a picture: a name of
// what is saved ("frequencies-SEX", "edges"), which the window that fills
// the widget sets, never the widget's own object name.
#pragma once

#include <QString>

class QWidget;

namespace vorn::ui {

// What the widget shows, as the base of a file name (characters that a file
// name cannot hold become "-"). Set again whenever the content changes.
void SetSaveName(QWidget& widget, const QString& baseName);
// The proposed file name: the save name given, else the title of the
// widget's window, else fallback; then the extension (".csv").
QString SuggestedSaveName(const QWidget& widget, const QString& fallback, const QString& extension);

}  // namespace vorn::ui
