/*
 * Builds a fixed-size dialog with seven rows of figures for two samples and fills it on request.
 * The constructor lays out the labels once with the value cells empty; ShowStatistics then
 * rewrites their texts and the name colours, so the same dialog can be filled again after the data
 * change.
 */
#include "workbench/F_Relat.h"

#include <QLabel>

#include "ui/Controls.h"
#include "ui/Text.h"

namespace vorn::ui {

TF_Relat::TF_Relat(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Estatísticas"));
  setFixedSize(320, 220);
  // Title r names entry r of what StatisticsColumn returns, so both orders must agree: entry 4 is
  // shown as the maximum, entry 6 as the minimum.
  const char* titles[] = {
      "n :", "Média :", "Variância :", "D. padrão :", "Máximo :", "Mediana :", "Mínimo :"};
  for (int r = 0; r < 7; ++r) {
    QLabel* title = MakeLabel(this, qPrintable(QStringLiteral("Titulo%1").arg(r)),
                              QString::fromUtf8(titles[r]), QRect(10, 40 + r * 24, 90, 18));
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  for (int s = 0; s < 2; ++s) {
    LabelNome[s] = MakeLabel(this, qPrintable(QStringLiteral("LabelNome%1").arg(s + 1)), QString(),
                             QRect(110 + s * 100, 12, 94, 18));
    LabelNome[s]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (int r = 0; r < 7; ++r) {
      Valor[s][r] = MakeLabel(this, qPrintable(QStringLiteral("Valor%1_%2").arg(s + 1).arg(r)), QString(),
                              QRect(110 + s * 100, 40 + r * 24, 94, 18));
      Valor[s][r]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
  }
}

void TF_Relat::ShowStatistics(vorn::WorkbenchState& state, const QColor& colour1, const QColor& colour2) {
  for (int s = 0; s < 2; ++s) {
    LabelNome[s]->setText(ToQString(s == 0 ? state.Sample1Name : state.Sample2Name));
    QPalette palette = LabelNome[s]->palette();
    palette.setColor(QPalette::WindowText, s == 0 ? colour1 : colour2);
    LabelNome[s]->setPalette(palette);
    // StatisticsColumn numbers the samples from 1 while the label arrays count from 0, hence s +
    // 1.
    const auto column = vorn::StatisticsColumn(state, s + 1);
    for (int r = 0; r < 7; ++r) Valor[s][r]->setText(ToQString(column[r]));
  }
}

}  // namespace vorn::ui
