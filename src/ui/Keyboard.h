// What every window shares for the keyboard and for readable colours: Tab
// that leaves a grid, Ctrl+Tab that switches tabs wherever the focus is,
// Ctrl+W that closes a window, shortcuts shown in tooltips, a focus mark
// that stands out on any background, and text colours chosen against the
// background the program gives a cell. Cheap: a few event filters and
// shortcuts per window, nothing per cell.
#pragma once

#include <QColor>
#include <QKeySequence>
#include <QProxyStyle>
#include <QString>
#include <QStyledItemDelegate>

class QAbstractButton;
class QAbstractItemView;
class QObject;
class QTableView;
class QWidget;

namespace vorn::ui {

// The contrast ratio of two colours as accessibility guidelines define it:
// (L1 + 0.05) / (L2 + 0.05) of their relative luminances, 1 to 21.
double ContrastRatio(const QColor& first, const QColor& second);
// Black or white, whichever reads better on the background.
QColor ReadableTextOn(const QColor& background);

// A grid view as every window wants it: Tab and Shift+Tab go to the next and
// previous control (the arrows move between cells), and column titles too
// long for their column end in "…". Harmless to call again.
void PrepareGridView(QTableView& view);

// The cell delegate of an editable grid in which Tab and Shift+Tab from an
// open cell editor keep the edit and leave the grid, as they do when no cell
// is being edited (the stock delegate opens the next cell instead). A grid
// with more to do in its editor's events derives from it.
class TabLeavingDelegate : public QStyledItemDelegate {
 public:
  explicit TabLeavingDelegate(QAbstractItemView& view);

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;
  QAbstractItemView& View() const { return view_; }

 private:
  QAbstractItemView& view_;
};

// Ctrl+Tab and Ctrl+PageDown show the next tab, Ctrl+Shift+Tab and
// Ctrl+PageUp the previous one, in whichever window has the keyboard and
// wherever its focus is: the tabs around the focus, or else the window's
// first visible tabs. Installed once for the application, for as long as
// `owner` lives.
void InstallTabSwitchKeys(QObject* owner);

// Ctrl+W closes the window (and Esc too, when asked).
void InstallCloseKeys(QWidget& window, bool escapeToo);

// Gives a button its keyboard shortcut and, when it shows only a picture,
// the accessible name a screen reader says. The shortcut is shown after the
// button's hint when the tooltip appears; the hint itself stays as it is.
void GiveShortcut(QAbstractButton& button, const QKeySequence& key, const QString& accessibleName = {});

// The desktop's style with a focus mark that cannot be missed: a thick
// frame in the highlight colour inside a thin light one, so that it shows
// on dark and light faces and on the main window's picture alike.
class FocusMarkStyle : public QProxyStyle {
 public:
  explicit FocusMarkStyle(QStyle* base = nullptr);
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
};

}  // namespace vorn::ui
