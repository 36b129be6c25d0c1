#include "app/FormKalimor.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <utility>

#include "app/Study.h"
#include "app/WindowPlacement.h"
#include "core/Errors.h"
#include "core/Progress.h"
#include "data/DBaseFile.h"
#include "data/DatabaseChooser.h"
#include "data/FormLerDados.h"
#include "data/SheetChooser.h"
#include "ui/ButtonPictures.h"
#include "ui/Controls.h"
#include "ui/F_mens.h"
#include "ui/Keyboard.h"
#include "ui/Prompts.h"
#include "ui/Text.h"

namespace vorn::ui {

namespace {

constexpr int kClientWidth = 503;
constexpr int kClientHeight = 408;
// How many tables the recent list keeps.
constexpr int kRecentTables = 8;
constexpr const char* kRecentKey = "recentTables";
constexpr const char* kFolderKey = "lastTableFolder";

// The program's own settings (the recent tables and the last folder only).
std::unique_ptr<QSettings> Settings() {
  return std::make_unique<QSettings>(QStringLiteral("Vorn"), QStringLiteral("vorn"));
}

// The one local file a drag carries; empty when it carries anything else.
QString DraggedFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().front();
  return url.isLocalFile() ? url.toLocalFile() : QString();
}

bool IsStudyFile(const QString& path) {
  return path.endsWith(QString::fromLatin1(vorn::kStudyExtension), Qt::CaseInsensitive);
}

// A caption on the background, in a dark box so that it reads on any part of
// the gradient; the letter after "&" is underlined, as the Alt key of the
// button beside it.
void Caption(QPainter& p, const QString& text, QPoint anchor, Qt::Alignment side) {
  QFont font(QStringLiteral("Arial"), 10);
  font.setBold(true);
  p.setFont(font);
  const QSize size = p.fontMetrics().size(Qt::TextShowMnemonic, text) + QSize(12, 6);
  QRect box(anchor, size);
  if (side & Qt::AlignHCenter) box.moveLeft(anchor.x() - size.width() / 2);
  if (side & Qt::AlignVCenter) box.moveTop(anchor.y() - size.height() / 2);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 110));
  p.drawRoundedRect(box, 5, 5);
  p.setPen(Qt::white);
  p.drawText(box, Qt::AlignCenter | Qt::TextShowMnemonic, text);
}

QPixmap BackgroundPicture() {
  QPixmap picture(kClientWidth, kClientHeight);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);

  QLinearGradient ground(0, 0, kClientWidth * 0.4, kClientHeight);
  ground.setColorAt(0, QColor(18, 36, 78));
  ground.setColorAt(0.55, QColor(28, 86, 128));
  ground.setColorAt(1, QColor(24, 128, 132));
  p.fillRect(picture.rect(), ground);

  // A faint intersection graph behind everything.
  const QPointF nodes[] = {{330, 24}, {384, 86},  {456, 44}, {474, 118}, {322, 112},
                           {40, 200}, {118, 250}, {56, 318}, {140, 330}, {430, 250}};
  const std::pair<int, int> edges[] = {{0, 1}, {1, 2}, {1, 3}, {1, 4}, {0, 4}, {2, 3},
                                       {5, 6}, {6, 7}, {6, 8}, {7, 8}, {3, 9}};
  p.setPen(QPen(QColor(255, 255, 255, 45), 2));
  for (auto [a, b] : edges) p.drawLine(nodes[a], nodes[b]);
  p.setBrush(QColor(255, 255, 255, 40));
  p.setPen(QPen(QColor(255, 255, 255, 70), 1.5));
  for (const QPointF& node : nodes) p.drawEllipse(node, 9, 9);

  QFont title(QStringLiteral("Times New Roman"), 40);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 188, kClientWidth, 58), Qt::AlignCenter, QStringLiteral("Vorn"));
  QFont subtitle(QStringLiteral("Arial"), 15);
  subtitle.setBold(true);
  p.setFont(subtitle);
  p.setPen(QColor(255, 214, 90));
  p.drawText(QRect(0, 244, kClientWidth, 26), Qt::AlignCenter, QStringLiteral("Tessaly"));
  QFont line(QStringLiteral("Arial"), 9);
  line.setItalic(true);
  p.setFont(line);
  p.setPen(QColor(220, 232, 245));
  p.drawText(QRect(0, 270, kClientWidth, 18), Qt::AlignCenter,
             QStringLiteral("the intersection graph of categorical data"));

  // Captions beside the picture buttons (their places are fixed below).
  Caption(p, QStringLiteral("&Read Data"), {218, 49}, Qt::AlignVCenter);
  Caption(p, QStringLiteral("Create and Study &Graph"), {106, 129}, Qt::AlignVCenter);
  Caption(p, QStringLiteral("&Browse Data"), {406, 184}, Qt::AlignHCenter);
  Caption(p, QStringLiteral("Contingency &Tables"), {234, 313}, Qt::AlignVCenter);
  return picture;
}

QPushButton* LauncherButton(QWidget* parent, const char* name, ButtonPicture picture, const QRect& place,
                            const QString& hint) {
  QPushButton* button = PictureButton(parent, name, picture, hint, QSize(27, 27));
  button->setGeometry(place);
  return button;
}

}  // namespace

TFormKalimor::TFormKalimor(vorn::AnalysisState& state, Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      state_(state),
      prompts_(prompts) {
  setObjectName(QStringLiteral("FormKalimor"));
  setWindowTitle(QStringLiteral("Vorn -  Tessaly"));
  setWindowIcon(QIcon(ProgramPicture(64)));
  setFixedSize(kClientWidth, kClientHeight);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 0, kClientWidth, kClientHeight);
  Image1->setPixmap(BackgroundPicture());

  BitBtn1 = LauncherButton(this, "BitBtn1", ButtonPicture::ReadData, QRect(176, 32, 35, 35),
                           QStringLiteral("Read Data"));
  // Read Data's other way in: a table that lives in a database.
  BitBtnFromDatabase = new QPushButton(QStringLiteral("From a &database..."), this);
  BitBtnFromDatabase->setObjectName(QStringLiteral("BitBtnFromDatabase"));
  BitBtnFromDatabase->setToolTip(QStringLiteral("Read Data from a PostgreSQL or SQLite database"));
  BitBtnFromDatabase->setGeometry(330, 37, 140, 24);
  BitBtn2 = LauncherButton(this, "BitBtn2", ButtonPicture::Graph, QRect(64, 112, 35, 35),
                           QStringLiteral("Create and Study Graph"));
  BitBtn4 = LauncherButton(this, "BitBtn4", ButtonPicture::ContingencyTables, QRect(192, 296, 35, 35),
                           QStringLiteral("Contingency Tables"));
  BitBtEstBas =
      LauncherButton(this, "BitBtEstBas", ButtonPicture::BrowseData, QRect(389, 144, 35, 35), QString());

  BitBtn3 = new QPushButton(ButtonIcon(ButtonPicture::Info), QStringLiteral("&INFO"), this);
  BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
  BitBtn3->setGeometry(64, 356, 100, 50);
  BitBtn3->setIconSize(QSize(24, 24));

  // The platform's own caption of a Close button.
  QString closeCaption = QDialogButtonBox(QDialogButtonBox::Close).button(QDialogButtonBox::Close)->text();
  // With its Alt key, whether or not the platform gives it one.
  if (!closeCaption.contains(QLatin1Char('&'))) closeCaption.prepend(QLatin1Char('&'));
  BitBtn5 = new QPushButton(ButtonIcon(ButtonPicture::Close), closeCaption, this);
  BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
  BitBtn5->setGeometry(351, 356, 100, 50);
  BitBtn5->setIconSize(QSize(24, 24));

  // The picture buttons' keys, the letters underlined in their captions.
  GiveShortcut(*BitBtn1, QKeySequence(Qt::ALT | Qt::Key_R));
  GiveShortcut(*BitBtn1, QKeySequence::Open);
  GiveShortcut(*BitBtn2, QKeySequence(Qt::ALT | Qt::Key_G));
  GiveShortcut(*BitBtn4, QKeySequence(Qt::ALT | Qt::Key_T));
  GiveShortcut(*BitBtEstBas, QKeySequence(Qt::ALT | Qt::Key_B), QStringLiteral("Browse Data"));

  ConnectClick(BitBtn1, this, prompts_, &TFormKalimor::BitBtn1Click);
  ConnectClick(BitBtnFromDatabase, this, prompts_, &TFormKalimor::BitBtnFromDatabaseClick);
  ConnectClick(BitBtn2, this, prompts_, &TFormKalimor::BitBtn2Click);
  ConnectClick(BitBtn4, this, prompts_, &TFormKalimor::BitBtn4Click);
  ConnectClick(BitBtEstBas, this, prompts_, &TFormKalimor::BitBtEstBasClick);
  ConnectClick(BitBtn3, this, prompts_, &TFormKalimor::BitBtn3Click);
  connect(BitBtn5, &QPushButton::clicked, this, &QWidget::close);

  // The study and the recent tables, between INFO and Close.
  BitBtSaveStudy = new QPushButton(QStringLiteral("&Save Study..."), this);
  BitBtSaveStudy->setObjectName(QStringLiteral("BitBtSaveStudy"));
  BitBtSaveStudy->setGeometry(170, 356, 88, 24);
  BitBtSaveStudy->setToolTip(QStringLiteral("Save the fields, limit, group, query and tables of this study"));
  BitBtOpenStudy = new QPushButton(QStringLiteral("&Open Study..."), this);
  BitBtOpenStudy->setObjectName(QStringLiteral("BitBtOpenStudy"));
  BitBtOpenStudy->setGeometry(170, 382, 88, 24);
  BitBtOpenStudy->setToolTip(QStringLiteral("Read a study's table and replay its steps"));
  // On two lines: in one, the caption and the menu's arrow do not fit the
  // button's width and the caption was cut at both ends.
  BitBtRecent = new QPushButton(QStringLiteral("Re&cent\nTables"), this);
  BitBtRecent->setObjectName(QStringLiteral("BitBtRecent"));
  BitBtRecent->setGeometry(262, 356, 84, 50);
  RecentTables = new QMenu(BitBtRecent);
  RecentTables->setObjectName(QStringLiteral("RecentTables"));
  BitBtRecent->setMenu(RecentTables);
  connect(RecentTables, &QMenu::aboutToShow, this, &TFormKalimor::FillRecentTables);
  FillRecentTables();
  ConnectClick(BitBtSaveStudy, this, prompts_, &TFormKalimor::BitBtSaveStudyClick);
  ConnectClick(BitBtOpenStudy, this, prompts_, &TFormKalimor::BitBtOpenStudyClick);
  GiveShortcut(*BitBtSaveStudy, QKeySequence::Save);

  // A table or a study dropped here is opened as if chosen.
  setAcceptDrops(true);

  // Only this window ends the program (closeEvent below). Qt would otherwise
  // end it when the last window it counts is closed, and a tool window is not
  // counted: closing the data browser would then quit with every result lost.
  QGuiApplication::setQuitOnLastWindowClosed(false);
}

void TFormKalimor::SetSteps(LauncherSteps steps, TFormLerDados* browser) {
  steps_ = std::move(steps);
  browser_ = browser;
  // A file dropped on the browser is read as one dropped here.
  browser_->setAcceptDrops(true);
  browser_->installEventFilter(this);
}

// Read Data.
void TFormKalimor::BitBtn1Click() {
  vorn::ForgetAtomsBeforeRead(state_);
  ReadAndShow(prompts_.OpenFileNameIn(this, LastTableFolder()));
}

void TFormKalimor::BitBtnFromDatabaseClick() {
  vorn::ForgetAtomsBeforeRead(state_);
  vorn::DatabaseRequest request;
  if (ChooseDatabaseTable(prompts_, this, request)) {
    ReadDatabaseTable(request);
  } else {
    ShowReadTable();
  }
}

void TFormKalimor::ReadDatabaseTable(const vorn::DatabaseRequest& request) {
  vorn::ForgetAtomsBeforeRead(state_);
  std::shared_ptr<vorn::WorkTable> table;
  std::vector<std::string> notes;
  // Throws when the table cannot be read whole (or the user cancels); the
  // table, n and p and the grids then stay as they were.
  prompts_.RunStep(this, QStringLiteral("Read Data"), [&](vorn::StepProgress& progress) {
    table = vorn::ReadDatabaseTable(request, &notes, &progress);
  });
  std::string name = vorn::ConnectionTextWithoutPassword(request.source);
  if (!request.table.empty()) name += ", table " + request.table;
  MakeWorkingTable(std::move(table), notes, name, [&] {
    RememberDatabaseTable(request);
    if (steps_.TableFromDatabaseRead) steps_.TableFromDatabaseRead(request);
  });
  ShowReadTable();
}

void TFormKalimor::MakeWorkingTable(std::shared_ptr<vorn::WorkTable> table,
                                    const std::vector<std::string>& notes, const std::string& name,
                                    const std::function<void()>& beforeTableRead) {
  vorn::SetWorkDataSet(state_, std::move(table), name);
  beforeTableRead();
  if (steps_.TableRead) steps_.TableRead(state_.NumObs, state_.NumVars);
  // The table was read, but not everything in the source reached it: say so.
  for (const std::string& note : notes) {
    std::string reply;
    MsgDialogText(prompts_, QString::fromStdString(note), MessageKind::Warning, MessageButtons::Ok, reply,
                  this);
  }
}

void TFormKalimor::ShowReadTable() {
  if (steps_.ShowWorkingTable) steps_.ShowWorkingTable();
  browser_->SetPanel2Width(750);
  browser_->BindTable(state_.WorkDataSet);
  browser_->ShowDataTab();
  BitBtEstBasClick();
}

void TFormKalimor::ReadTableFile(const QString& path, const std::string& sheet) {
  vorn::ForgetAtomsBeforeRead(state_);
  ReadAndShow(path, sheet);
}

void TFormKalimor::OpenFromOutside(const QString& path) {
  if (IsStudyFile(path)) {
    if (steps_.OpenStudy) steps_.OpenStudy(path);
  } else {
    ReadTableFile(path);
  }
}

void TFormKalimor::ReadAndShow(const QString& path, std::string sheet) {
  const std::string file = PathFromQString(path);
  // A workbook of several sheets: the user says which one holds the table;
  // Cancel there reads nothing, as Cancel in the file dialog does.
  bool read = !path.isEmpty();
  if (read && sheet.empty()) {
    // Listing the sheets of a large workbook can take as long as reading
    // one: on the worker, with progress and Cancel, as the reading is.
    // Any failure here leaves the sheets unlisted: the reading below says
    // what is wrong with the file.
    std::vector<std::string> sheets;
    bool workbook = false;
    try {
      workbook = vorn::HoldsSheets(file);
    } catch (const vorn::FileError&) {
    }
    try {
      if (workbook) {
        prompts_.RunStep(this, QStringLiteral("Read Data"), [&](vorn::StepProgress& progress) {
          try {
            sheets = vorn::TableSheets(file, &progress);
          } catch (const vorn::FileError&) {
          }
        });
      }
    } catch (const vorn::StepCancelled&) {
      // Cancel while listing reads nothing, as Cancel in the chooser does.
      read = false;
    }
    if (read && sheets.size() > 1) read = ChooseSheet(prompts_, this, path, sheets, sheet);
  }
  if (read) {
    // Read on a worker, with progress and Cancel on a large table. Throws
    // when the file cannot be read whole (or the user cancels); the table, n
    // and p and the grids then stay as they were.
    std::shared_ptr<vorn::WorkTable> table;
    std::vector<std::string> notes;
    prompts_.RunStep(this, QStringLiteral("Read Data"), [&](vorn::StepProgress& progress) {
      table = vorn::ReadTableFile(file, &notes, &progress, sheet);
    });
    MakeWorkingTable(std::move(table), notes, file, [&] {
      RememberTable(path);
      if (steps_.TableFileRead) steps_.TableFileRead(file, sheet);
    });
  }
  // Also after a cancel: the windows show the table there is.
  ShowReadTable();
}

void TFormKalimor::BitBtn2Click() {
  if (steps_.OpenGraphWindow) steps_.OpenGraphWindow();
}

void TFormKalimor::BitBtn4Click() {
  if (steps_.OpenTableWindow) steps_.OpenTableWindow();
}

void TFormKalimor::BitBtEstBasClick() {
  // The first time, beside this window rather than over it, so that its
  // buttons stay within reach; afterwards wherever the user left it.
  if (!browserPlaced_ && screen()) {
    PlaceBrowserBeside();
    browserPlaced_ = true;
  }
  vorn::ui::ShowInFront(*browser_);
}

void TFormKalimor::PlaceBrowserBeside() {
  const auto Box = [](const QRect& r) { return vorn::ScreenBox{r.left(), r.top(), r.width(), r.height()}; };
  // The browser is not on screen yet and has no frame: take this window's.
  const QSize frame = frameGeometry().size() - size();
  const QSize wanted = browser_->size() + frame;
  const int narrowest = std::max(browser_->minimumSizeHint().width(), 480) + frame.width();
  const vorn::BrowserPlace place = vorn::PlaceBrowserBeside(
      Box(screen()->availableGeometry()), Box(frameGeometry()), wanted.width(), wanted.height(), narrowest);
  if (place.mainLeft != frameGeometry().left()) move(place.mainLeft, pos().y());
  browser_->resize(QSize(place.browser.width, place.browser.height) - frame);
  browser_->move(place.browser.left, place.browser.top);
}

void TFormKalimor::BitBtn3Click() {
  if (steps_.ShowAboutBox) steps_.ShowAboutBox();
}

void TFormKalimor::BitBtSaveStudyClick() {
  if (steps_.SaveStudy) steps_.SaveStudy();
}

void TFormKalimor::BitBtOpenStudyClick() {
  const QString path = prompts_.OpenFileNameIn(this, LastTableFolder(), QStringLiteral("Open Study"),
                                               QStringLiteral("Vorn studies (*.vornstudy);;All files (*)"));
  if (!path.isEmpty() && steps_.OpenStudy) steps_.OpenStudy(path);
}

QStringList TFormKalimor::RecentTableFiles() const {
  QStringList files;
  for (const RecentTable& table : RecentTableList())
    if (!table.file.isEmpty()) files << table.file;
  return files;
}

std::vector<TFormKalimor::RecentTable> TFormKalimor::RecentTableList() const {
  std::vector<RecentTable> tables;
  for (const QString& entry : Settings()->value(QString::fromLatin1(kRecentKey)).toStringList()) {
    RecentTable table;
    if (vorn::DatabaseOfRecentEntry(entry.toStdString(), table.database))
      tables.push_back(std::move(table));
    else if (!entry.startsWith(QLatin1Char('{')))
      tables.push_back({entry, {}});
  }
  return tables;
}

QString TFormKalimor::LastTableFolder() const {
  return Settings()->value(QString::fromLatin1(kFolderKey)).toString();
}

void TFormKalimor::RememberTable(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  RememberEntry(absolute);
  Settings()->setValue(QString::fromLatin1(kFolderKey), QFileInfo(absolute).absolutePath());
}

void TFormKalimor::RememberDatabaseTable(const vorn::DatabaseRequest& request) {
  RememberEntry(QString::fromStdString(vorn::RecentEntryOf(request)));
}

void TFormKalimor::RememberEntry(const QString& entry) {
  const std::unique_ptr<QSettings> settings = Settings();
  QStringList recent = settings->value(QString::fromLatin1(kRecentKey)).toStringList();
  recent.removeAll(entry);
  recent.prepend(entry);
  while (recent.size() > kRecentTables) recent.removeLast();
  settings->setValue(QString::fromLatin1(kRecentKey), recent);
}

void TFormKalimor::FillRecentTables() {
  RecentTables->clear();
  const std::vector<RecentTable> recent = RecentTableList();
  for (const RecentTable& table : recent) {
    QString caption, where;
    std::function<void()> read;
    if (!table.file.isEmpty()) {
      caption = QFileInfo(table.file).fileName();
      where = table.file;
      read = [this, path = table.file] { ReadTableFile(path); };
    } else {
      caption = QString::fromStdString(vorn::RecentCaptionOf(table.database));
      where = QString::fromStdString(vorn::RecentPlaceOf(table.database));
      read = [this, request = table.database] { ReadDatabaseTable(request); };
    }
    QAction* action = RecentTables->addAction(caption);
    action->setToolTip(where);
    action->setStatusTip(where);
    connect(action, &QAction::triggered, this, [this, read] { RunHandler(prompts_, this, read); });
  }
  if (recent.empty()) RecentTables->addAction(QStringLiteral("(no table read yet)"))->setEnabled(false);
  RecentTables->setToolTipsVisible(true);
}

void TFormKalimor::dragEnterEvent(QDragEnterEvent* event) {
  if (!DraggedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TFormKalimor::dropEvent(QDropEvent* event) {
  const QString path = DraggedFile(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  RunHandler(prompts_, this, [this, path] { OpenFromOutside(path); });
}

bool TFormKalimor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == browser_ && event->type() == QEvent::DragEnter) {
    dragEnterEvent(static_cast<QDragEnterEvent*>(event));
    return event->isAccepted();
  }
  if (watched == browser_ && event->type() == QEvent::DragMove) {
    auto* move = static_cast<QDragMoveEvent*>(event);
    if (!DraggedFile(move->mimeData()).isEmpty()) move->acceptProposedAction();
    return true;
  }
  if (watched == browser_ && event->type() == QEvent::Drop) {
    dropEvent(static_cast<QDropEvent*>(event));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TFormKalimor::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // The program ends with its main window, even while the browser or the about
  // box is still open.
  if (event->isAccepted()) QCoreApplication::quit();
}

}  // namespace vorn::ui
