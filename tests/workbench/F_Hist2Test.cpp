// The histogram workbench driven as a user would: opened from the graph
// window, a scale set in its dialog, values clicked on the strip, the data
// view edited, a class listed and the data saved.
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <memory>

#include "TestProgram.h"
#include "data/TableFile.h"
#include "data/TableSort.h"
#include "data/WorkTable.h"
#include "graph/FormNodara.h"
#include "ui/F_mens.h"
#include "ui/Prompts.h"
#include "workbench/F_Hist2.h"
#include "workbench/F_Relat.h"
#include "workbench/F_Verdados.h"
#include "workbench/F_clas.h"
#include "workbench/F_escala.h"
#include "workbench/F_escolher.h"
#include "workbench/F_mostra.h"

using namespace vorn::ui;

namespace {

struct Program : TestProgram {
  vorn::WorkbenchState& bench = session.Workbench;
  TF_Hist2& hist() { return *windows->F_Hist2; }

  // Sets the scale through its dialog; the dialog's own result is returned.
  int SetScale(const QString& min, const QString& max) {
    int result = -1;
    prompts.dialogActions.push_back([&, min, max](QDialog& dialog) {
      auto& scale = dynamic_cast<TF_escala&>(dialog);
      scale.minimo->setText(min);
      scale.maximo->setText(max);
      scale.BitBtn1->click();
      if (scale.result() != QDialog::Accepted) scale.BitBtn2->click();
      result = scale.result();
      return result;
    });
    hist().B_escalas->click();
    return result;
  }
  void ClickStrip(int x, int y = 10) { QTest::mouseClick(hist().Ref, Qt::LeftButton, {}, QPoint(x, y)); }
};

}  // namespace

class F_Hist2Test : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void graphWindowButtonShowsTheWorkbench() {
    Program program;
    QPushButton* button = program.windows->FormNodara->BitBtn4;
    QVERIFY(!button->isHidden());
    QCOMPARE(button->toolTip(), QStringLiteral("IG - Relations Between Two Variables Atoms"));
    button->click();
    QVERIFY(program.hist().isVisible());
    QCOMPARE(program.hist().windowTitle(), QStringLiteral("Histograma duplo (Comparações)"));
    QVERIFY(program.hist().minimumWidth() == 460 && program.hist().minimumHeight() == 300);
  }

  void noClickCountsBeforeAScale() {
    Program program;
    program.hist().show();
    program.ClickStrip(50);
    QVERIFY(program.bench.CompObjects.empty());
    QCOMPARE(program.prompts.dialogTitles.back(), QStringLiteral("Informação"));
  }

  void scaleClicksDataViewAndSave() {
    Program program;
    TF_Hist2& hist = program.hist();
    hist.resize(600, 420);
    hist.show();

    // A refused scale keeps the old one and says why.
    QCOMPARE(program.SetScale(QStringLiteral("0"), QStringLiteral("0.05")), int(QDialog::Rejected));
    QCOMPARE(program.prompts.dialogTitles.back(), QStringLiteral("Informação"));
    QCOMPARE(program.bench.ScaleMax, 0.0);
    QCOMPARE(program.SetScale(QStringLiteral("0"), QStringLiteral("100")), int(QDialog::Accepted));
    QCOMPARE(program.bench.ScaleMax, 100.0);
    QCOMPARE(hist.L_max->text(), QStringLiteral("100.000"));

    const int width = hist.Ref->width();
    QCOMPARE(width % 5, 0);          // five classes of whole pixels
    program.ClickStrip(width / 10);  // 10, in the first class
    program.ClickStrip(width * 3 / 10);
    hist.B_amostra->click();
    QCOMPARE(hist.B_amostra->text(), QStringLiteral("Hist 2"));
    program.ClickStrip(width / 2 + 1);
    QCOMPARE(program.bench.CompObjects.size(), size_t(3));
    QCOMPARE(program.bench.Sample1Values.size(), size_t(2));
    QCOMPARE(hist.LabelAm1->text(), QStringLiteral("2"));
    QCOMPARE(hist.LabelAm2->text(), QStringLiteral("1"));
    QCOMPARE(program.bench.CompObjects[2].Name, std::string("obj3"));
    QCOMPARE(hist.LabelY4->text(), QStringLiteral("100"));

    // A left click on sample 1's half of the first class lists obj1.
    const int x = program.bench.ClassPixels[0] + 2;
    QTest::mouseClick(hist.Graf, Qt::LeftButton, {}, QPoint(x, hist.Graf->height() - 2));
    QVERIFY(hist.F_mostra->isVisible());
    QCOMPARE(hist.F_mostra->ListGrid().Cell(1, 1), std::string("obj1"));
    QCOMPARE(hist.F_mostra->SummaryGrid().Cell(1, 1), std::string("           1"));

    // The data view: a bad cell is refused and the view stays open; then the
    // first object's second value is typed and a row with no number added.
    bool opened = false, refused = false, renumbered = false;
    program.prompts.dialogActions.push_back([&](QDialog& dialog) {
      auto& view = dynamic_cast<TF_Verdados&>(dialog);
      opened = view.G->rowCount() == 3 && view.G->item(0, 1)->text() == QStringLiteral("obj1") &&
               view.G->item(2, 3)->text() == QStringLiteral("-");
      view.G->item(0, 4)->setText(QStringLiteral("abc"));
      view.B_Ok->click();
      refused =
          view.result() != QDialog::Accepted && view.G->currentRow() == 0 && view.G->currentColumn() == 4;
      view.G->item(0, 4)->setText(QStringLiteral("4.5"));
      view.B_inserir->click();  // an empty row above the first: dropped at OK
      renumbered = view.G->item(3, 0)->text() == QStringLiteral("   4");
      view.B_Ok->click();
      return view.result();
    });
    hist.B_verDados->click();
    QVERIFY(opened);
    QVERIFY(refused);
    QVERIFY(renumbered);
    QVERIFY(std::count(program.prompts.dialogTitles.begin(), program.prompts.dialogTitles.end(),
                       QStringLiteral("Atenção")) == 1);
    QCOMPARE(program.bench.CompObjects.size(), size_t(3));
    QCOMPARE(program.bench.CompObjects[0].Kind, 3);
    QCOMPARE(program.bench.CompObjects[0].Value2, 4.5);
    QCOMPARE(program.bench.Sample2Values.size(), size_t(2));

    // Saving: the file has its header and one line per object.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dados.pae"));
    program.prompts.saveAnswers.push_back(path);
    hist.B_gravar->click();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines[0], path.toUtf8() + " - Pelmora 1.0 (1998)\r");
    QCOMPARE(lines[1], QByteArray("3\r"));
    QVERIFY(lines[5].startsWith("obj1                 x      10.00 "));

    // A file that cannot be written is reported and the data stay.
    program.prompts.saveAnswers.push_back(dir.filePath(QStringLiteral("no/such/folder.pae")));
    hist.B_gravar->click();
    QCOMPARE(program.prompts.dialogTitles.back(), QStringLiteral("Erro"));

    // Clearing keeps the scale.
    hist.B_limpar->click();
    QVERIFY(program.bench.CompObjects.empty());
    QCOMPARE(hist.LabelAm1->text(), QStringLiteral("0"));
    QCOMPARE(program.bench.ScaleMax, 100.0);
  }
  void classDialogAndMarkedBounds() {
    Program program;
    TF_Hist2& hist = program.hist();
    hist.resize(600, 420);
    hist.show();
    program.SetScale(QStringLiteral("0"), QStringLiteral("100"));

    // Manual bounds that do not rise are refused at the third field; then
    // three manual classes are taken.
    QString focused;
    program.prompts.dialogActions.push_back([&](QDialog& dialog) {
      auto& classes = dynamic_cast<TF_clas&>(dialog);
      classes.R_Manual->click();
      classes.N_classes->setText(QStringLiteral("3"));
      const bool shown = !classes.Classe[3]->isHidden() && classes.Classe[4]->isHidden();
      const char* texts[] = {"0", "10", "10", "20"};
      for (int i = 0; i <= 3; ++i) classes.Classe[i]->setText(QString::fromLatin1(texts[i]));
      classes.B_ok->click();
      focused = classes.result() == QDialog::Accepted || !shown ? QString() : QStringLiteral("refused");
      classes.Classe[2]->setText(QStringLiteral("15"));
      classes.B_ok->click();
      return classes.result();
    });
    hist.B_classes->click();
    QCOMPARE(focused, QStringLiteral("refused"));
    QCOMPARE(program.bench.ClassCount, 3);
    QVERIFY(program.bench.ManualClasses);
    QCOMPARE(program.bench.ClassBounds[2], 15.0);

    // Two right clicks on the strip mark the inner bounds; a left click while
    // marking adds nothing and asks to finish.
    const int width = hist.Ref->width();
    QTest::mouseClick(hist.Ref, Qt::RightButton, {}, QPoint(200, 10));
    QVERIFY(program.bench.MarkingClasses);
    program.ClickStrip(30);
    QVERIFY(program.bench.CompObjects.empty());
    QCOMPARE(program.prompts.dialogTitles.back(), QStringLiteral("Histograma"));
    QTest::mouseClick(hist.Ref, Qt::RightButton, {}, QPoint(50, 10));
    QVERIFY(!program.bench.MarkingClasses);
    QCOMPARE(program.bench.ClassPixels[1], 50);
    QCOMPARE(program.bench.ClassPixels[2], 200);
    QCOMPARE(program.bench.ClassPixels[3], width);

    // Right button on a half bar shows its frequency until released; a
    // dropped colour changes that sample's colour.
    program.ClickStrip(20);
    program.ClickStrip(100);
    const int bottom = hist.Graf->height() - 2;
    QTest::mousePress(hist.Graf, Qt::RightButton, {}, QPoint(5, bottom));
    QVERIFY(!hist.LMostra->isHidden());
    QCOMPARE(hist.LMostra->text(), QStringLiteral("50.000"));
    QTest::mouseRelease(hist.Graf, Qt::RightButton, {}, QPoint(5, bottom));
    QVERIFY(hist.LMostra->isHidden());
    QTest::mousePress(hist.Graf, Qt::RightButton, {}, QPoint(45, bottom));  // sample 2's half: empty
    QVERIFY(hist.LMostra->isHidden());
    hist.DropColour(QPoint(5, bottom), Qt::green);
    QCOMPARE(hist.Sample1Color, QColor(Qt::green));
    QCOMPARE(hist.B_amostra->palette().color(QPalette::ButtonText), QColor(Qt::green));

    hist.B_relat->click();
    QCOMPARE(hist.F_Relat->Valor[0][0]->text(), QStringLiteral("2.000"));
    QCOMPARE(hist.F_Relat->Valor[1][0]->text(), QStringLiteral("0"));
    QCOMPARE(hist.F_Relat->Valor[1][1]->text(), QStringLiteral("-"));
  }

  void emptyPlotSaysWhyAndTheAxisNamesItsUnit() {
    Program program;
    TF_Hist2& hist = program.hist();
    hist.resize(600, 420);
    hist.show();
    QVERIFY(QTest::qWaitForWindowExposed(&hist));
    QVERIFY(hist.PlotNote->isVisible());
    QVERIFY2(hist.PlotNote->text().startsWith(QStringLiteral("No scale yet")),
             qPrintable(hist.PlotNote->text()));
    program.SetScale(QStringLiteral("0"), QStringLiteral("200"));
    QVERIFY2(hist.PlotNote->text().startsWith(QStringLiteral("No values yet")),
             qPrintable(hist.PlotNote->text()));

    // Values from 134 to 195 and manual classes 0/12/32/60/100, then the
    // scale fitted to the values: no class lies inside the scale.
    for (double v : {134.0, 150.0, 170.0, 195.0}) vorn::AddClickedValue(program.bench, v, 10);
    auto chooseClasses = [&](bool manual) {
      program.prompts.dialogActions.push_back([manual](QDialog& dialog) {
        auto& classes = dynamic_cast<TF_clas&>(dialog);
        (manual ? classes.R_Manual : classes.R_Automatico)->click();
        classes.N_classes->setText(QStringLiteral("4"));
        const char* bounds[] = {"0", "12", "32", "60", "100"};
        if (manual)
          for (int i = 0; i <= 4; ++i) classes.Classe[i]->setText(QString::fromLatin1(bounds[i]));
        classes.B_ok->click();
        return classes.result();
      });
      hist.B_classes->click();
    };
    chooseClasses(true);
    hist.B_ajusta->click();
    QCOMPARE(program.bench.ScaleMin, 133.99);
    QVERIFY(hist.PlotNote->isVisible());
    QCOMPARE(hist.PlotNote->text(),
             QString::fromUtf8(
                 "No bar can show: the classes run from 0 to 100, all outside the scale from 133.99 to "
                 "195.01. Set classes inside the scale with \"Definir classes\" (or choose "
                 "\"Autom\u00E1tico\" there)."));
    QVERIFY(hist.Graf->geometry().contains(hist.PlotNote->geometry()));
    QCOMPARE(hist.AxisUnit->text(), QStringLiteral("Bars: % per 100 px of bar width"));

    // The same classes on a scale that holds them, values outside them.
    program.SetScale(QStringLiteral("0"), QStringLiteral("200"));
    QVERIFY2(hist.PlotNote->text().startsWith(
                 QStringLiteral("No bar can show: none of the 4 values (134 to 195)")),
             qPrintable(hist.PlotNote->text()));

    // Automatic classes over the fitted scale draw every value; a narrower
    // scale leaves one out, and the axis line says so.
    chooseClasses(false);
    hist.B_ajusta->click();
    QVERIFY(hist.PlotNote->isHidden());
    QCOMPARE(hist.AxisUnit->text(), QStringLiteral("Bars: % of each sample's values"));
    program.SetScale(QStringLiteral("140"), QStringLiteral("200"));
    QVERIFY(hist.PlotNote->isHidden());
    QCOMPARE(hist.AxisUnit->text(),
             QString::fromUtf8(
                 "Bars: % of each sample's values \u2014 1 of the 4 values lies in no class and in no "
                 "bar"));
  }

  void samplesFromTheWorkingTable() {
    Program program;
    TF_Hist2& hist = program.hist();
    hist.show();
    // No table yet: it says so and takes nothing.
    hist.B_variavel->click();
    QCOMPARE(program.prompts.dialogTitles.back(), QStringLiteral("Informação"));
    QVERIFY(program.bench.CompObjects.empty());

    auto table = std::make_shared<vorn::WorkTable>(
        std::vector<vorn::FieldDef>{{"NAME", 'C', 8, 0}, {"HEIGHT", 'N', 6, 1}, {"WEIGHT", 'N', 6, 1}});
    for (int row = 1; row <= 1005; ++row) {
      table->AppendRow(
          {"r" + std::to_string(row), std::to_string(row), row % 2 ? std::string("70") : std::string()});
    }
    vorn::SetWorkDataSet(program.session.Analysis, table, "heights.dbf");
    vorn::SetClusterObs(program.session.Analysis, vorn::MakeVectI({2, 4}),
                        program.session.Analysis.Versions.Current());

    // The current group against the other rows: more than 1000 others, so
    // the first 1000 are taken and the user is told.
    QStringList offered;
    program.prompts.dialogActions.push_back([&](QDialog& dialog) {
      auto& chooser = dynamic_cast<TF_escolher&>(dialog);
      for (int i = 0; i < chooser.CBVar2->count(); ++i) offered << chooser.CBVar2->itemText(i);
      chooser.CBVar1->setCurrentIndex(0);
      chooser.CBVar2->setCurrentIndex(0);
      return int(QDialog::Accepted);
    });
    hist.B_variavel->click();
    QCOMPARE(offered, (QStringList{QStringLiteral("Grupo actual / restantes linhas"),
                                   QStringLiteral("HEIGHT"), QStringLiteral("WEIGHT")}));
    QCOMPARE(program.bench.Sample1Values, (std::vector<double>{2, 4}));
    QCOMPARE(program.bench.Sample2Values.size(), size_t(1000));
    QCOMPARE(program.bench.CompObjects[0].Name, std::string("1"));
    QCOMPARE(hist.LabelAm2->text(), QStringLiteral("1000"));
    QCOMPARE(program.prompts.dialogTitles.back(), QStringLiteral("Informação"));

    // Two fields: each row with a number in either is an object.
    program.prompts.dialogActions.push_back([](QDialog& dialog) {
      auto& chooser = dynamic_cast<TF_escolher&>(dialog);
      chooser.CBVar1->setCurrentIndex(0);
      chooser.CBVar2->setCurrentIndex(2);
      return int(QDialog::Accepted);
    });
    hist.B_variavel->click();
    QCOMPARE(program.bench.Sample1Name, std::string("HEIGHT"));
    QCOMPARE(program.bench.Sample2Name, std::string("WEIGHT"));
    QCOMPARE(program.bench.CompObjects[0].Kind, 3);
    QCOMPARE(program.bench.CompObjects[1].Kind, 1);
    QCOMPARE(program.bench.Sample2Values.size(), size_t(503));

    // Samples of rows that are gone say so, until they are cleared.
    const QString title = QStringLiteral("Histograma duplo (Comparações)");
    QCOMPARE(hist.windowTitle(), title);
    vorn::DeleteWorkRows(program.session.Analysis, vorn::MakeVectI({1}));
    hist.MarkOldSamples();
    QCOMPARE(hist.windowTitle(), title + QStringLiteral(" *"));
    QCOMPARE(hist.LabelAm1->toolTip(),
             QStringLiteral("Built on the table before 1 row was deleted; press Escolher variáveis"));
    // So do the statistics and the class list of those samples.
    QCOMPARE(hist.F_Relat->windowTitle(), QStringLiteral("Estatísticas *"));
    QCOMPARE(hist.F_Relat->toolTip(), hist.LabelAm1->toolTip());
    QCOMPARE(hist.F_mostra->windowTitle(), QStringLiteral("Lista de objectos da classe *"));
    hist.B_limpar->click();
    QCOMPARE(hist.windowTitle(), title);
    QCOMPARE(hist.F_Relat->windowTitle(), QStringLiteral("Estatísticas"));
    QCOMPARE(hist.F_mostra->windowTitle(), QStringLiteral("Lista de objectos da classe"));
  }

  void dataViewEditing() {
    Program program;
    TF_Hist2& hist = program.hist();
    hist.show();
    // Opening with no objects shows obj1; Enter from the last row appends a
    // row; right moves along the row and on to the next; the names panel
    // takes names without blanks and a view with no change closes without
    // effect.
    bool ok = true;
    program.prompts.dialogActions.push_back([&](QDialog& dialog) {
      auto& view = dynamic_cast<TF_Verdados&>(dialog);
      ok = ok && view.G->rowCount() == 1 && view.G->item(0, 1)->text() == QStringLiteral("obj1");
      view.B_Ok->click();
      ok = ok && view.result() == QDialog::Rejected;
      return view.result();
    });
    hist.B_verDados->click();
    QVERIFY(ok);
    QVERIFY(program.bench.CompObjects.empty());

    program.prompts.dialogActions.push_back([&](QDialog& dialog) {
      auto& view = dynamic_cast<TF_Verdados&>(dialog);
      view.G->setCurrentCell(0, 3);
      QTest::keyClick(view.G, Qt::Key_Return);
      ok = ok && view.G->rowCount() == 2 && view.G->item(1, 1)->text() == QStringLiteral("obj2") &&
           view.G->item(1, 0)->text() == QStringLiteral("   2") && view.G->currentRow() == 1;
      QTest::keyClick(view.G, Qt::Key_S, Qt::ControlModifier);  // Enter now moves right
      view.G->setCurrentCell(1, 4);
      QTest::keyClick(view.G, Qt::Key_Return);
      ok = ok && view.G->rowCount() == 3 && view.G->currentRow() == 2 && view.G->currentColumn() == 1;
      // Typing into a cell and pressing Enter ends the edit and moves on.
      view.G->setCurrentCell(0, 3);
      view.G->editItem(view.G->item(0, 3));
      if (auto* editor = view.G->findChild<QLineEdit*>()) {
        QTest::keyClicks(editor, QStringLiteral("7"));
        QTest::keyClick(editor, Qt::Key_Return);
      }
      QCoreApplication::processEvents();
      ok = ok && view.G->item(0, 3)->text() == QStringLiteral("7") && view.G->currentColumn() == 4;
      view.G->item(0, 3)->setText(QStringLiteral("1.5"));
      view.G->item(1, 4)->setText(QStringLiteral("2"));
      view.G->setCurrentCell(2, 1);
      view.B_apagar->click();  // the third row goes
      ok = ok && view.G->rowCount() == 2;
      view.B_mudarN->click();
      ok = ok && !view.G->isEnabled() && view.B_mudarN->isHidden();
      view.EditVar1->setText(QStringLiteral(" Al tura"));
      view.B_okN->click();  // the second name is empty: the panel stays
      ok = ok && !view.PainelNome->isHidden();
      view.EditVar2->setText(QStringLiteral("PesoPesoPesoPeso"));
      view.B_okN->click();
      ok = ok && view.PainelNome->isHidden() && view.Header(3) == QStringLiteral(" Altura") &&
           view.Header(4) == QStringLiteral(" PesoPesoPe");
      view.B_Ok->click();
      return view.result();
    });
    hist.B_verDados->click();
    QVERIFY(ok);
    QCOMPARE(program.bench.Sample1Name, std::string("Altura"));
    QCOMPARE(program.bench.Sample2Name, std::string("PesoPesoPe"));
    QCOMPARE(program.bench.CompObjects.size(), size_t(2));
    QCOMPARE(program.bench.CompObjects[1].Name, std::string("obj2"));
    QCOMPARE(program.bench.CompObjects[1].Kind, 2);
    QCOMPARE(hist.LabelNome1->text(), QStringLiteral("Altura"));
  }
};

QTEST_MAIN(F_Hist2Test)
#include "F_Hist2Test.moc"
