/*
 * Keeps a cleaned save name on the widget as a dynamic property, so the widget needs no member for
 * it, and later builds the proposed file name from it.
 */
#include "ui/SaveNames.h"

#include <QVariant>
#include <QWidget>

namespace vorn::ui {

namespace {

constexpr const char* kSaveNameProperty = "vornSaveName";

QString AsFileName(const QString& text) {
  QString name;
  for (const QChar c : text.trimmed()) {
    const bool unsafe = c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
                        c == '>' || c == '|' || c.isSpace() || c.category() == QChar::Other_Control;
    name += unsafe ? QChar('-') : c;
  }
  return name;
}

}  // namespace

void SetSaveName(QWidget& widget, const QString& baseName) {
  widget.setProperty(kSaveNameProperty, AsFileName(baseName));
}

QString SuggestedSaveName(const QWidget& widget, const QString& fallback, const QString& extension) {
  QString base = widget.property(kSaveNameProperty).toString();
  // The window title gets the same cleaning, then lower case: "Graph: Edges" gives "graph--edges".
  // The fallback is used as given.
  if (base.isEmpty() && widget.window()) base = AsFileName(widget.window()->windowTitle()).toLower();
  if (base.isEmpty()) base = fallback;
  return base + extension;
}

}  // namespace vorn::ui
