// The about box: the program's name and picture, and an OK button that hides
// it. It is created once and shown, without waiting, as often as asked.
//
// Logic: no logic: it only shows the program's name and picture.
#pragma once

#include <QDialog>
#include <QPoint>

class QFrame;
class QLabel;
class QPushButton;

namespace vorn::ui {

class TF_Sobre : public QDialog {
  Q_OBJECT
 public:
  explicit TF_Sobre(QWidget* parent = nullptr);

  // Where the box opens on a screen of this width: 150, 110 on a 640-pixel
  // screen, its usual place 349, 135 on any other.
  static QPoint PlaceForScreenWidth(int screenWidth);

  QFrame* Panel1;
  QFrame* PainelInfo;
  QLabel* ProgramIcon;
  QLabel* Label1;
  QLabel* Label7;
  QLabel* LabelNomeP;
  QLabel* Label2;
  QPushButton* B_ok;

 public Q_SLOTS:
  void B_okClick();

 private:
  void FormCreate();
};

}  // namespace vorn::ui
