/*
 * Runs the draw window: entrants wait in a queue owned by the caller, and a click on a face-down
 * card takes the front one and turns the card for him. The end of the flip starts an enlarged view
 * on the cover, and the end of that view allows the next draw. ready_ ties these steps together:
 * it goes down when a shuffle or a draw starts and up when it has ended. On closing, the queue
 * carries the result back, with the drawn entrants in it or empty if the draw was called off. A
 * settings panel changes the look at once, and the look is kept in an ini file.
 */
#include "lots/BallotFrame.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QUiLoader>
#include <QVBoxLayout>

#include "eventsetup/SelectionHooks.h"
#include "lots/Board.h"
#include "lots/Cards.h"
#include "lots/Skin.h"
#include "platform/folders.h"
#include "platform/modal.h"
#include "platform/profile.h"
#include "platform/ui.h"

namespace {

const char* kSys = "Sys";

std::string LookFile() { return pf::JoinPath(GetDocumentsDir(), "Ballot.ini"); }

// Builds the skin's forms; the two elements of the draw are ours.
class SkinLoader : public QUiLoader {
 public:
  explicit SkinLoader(const cardSize& size) : size_(size) {}
  QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
    QWidget* w = nullptr;
    if (className.compare("PlayCombinationList", Qt::CaseInsensitive) == 0)
      w = new CPlayCombinationUI(size_, parent);
    else if (className.compare("CoverUI", Qt::CaseInsensitive) == 0)
      w = new CCoverUI(parent);
    if (!w) return QUiLoader::createWidget(className, parent, name);
    // Find looks widgets up by object name, so widgets made here need the name that the form gives
    // them.
    w->setObjectName(name);
    return w;
  }

 private:
  cardSize size_;
};

// Returns null when the archive has no such member. Both callers then carry on without a form.
QWidget* LoadForm(const QString& file, const cardSize& size, QWidget* parent) {
  QByteArray xml = lots::Skin::Default().File(file);
  if (xml.isEmpty()) return nullptr;
  QBuffer buf(&xml);
  buf.open(QIODevice::ReadOnly);
  SkinLoader loader(size);
  return loader.load(&buf, parent);
}

QString Quoted(const std::string& name) { return "\"" + QString::fromStdString(name) + "\""; }

}  // namespace

// The look's own initial values are passed along as fallbacks. The size index is not checked here;
// the window's constructor does that.
BallotLook BallotLook::Load() {
  pf::ProfileFile ini;
  ini.Load(LookFile());
  BallotLook l;
  l.background = QString::fromStdString(ini.Get(kSys, "Bk", l.background.toStdString(), 260));
  l.cardCover = QString::fromStdString(ini.Get(kSys, "CardBkImage", l.cardCover.toStdString(), 260));
  l.sizeIndex = ini.GetInt(kSys, "CardSiz", 0);
  return l;
}

void BallotLook::Save() const {
  pf::ProfileFile ini;
  const std::string file = LookFile();
  // The file is read before the three keys are set, so that saving starts from what it already
  // holds.
  ini.Load(file);
  ini.Set(kSys, "Bk", background.toStdString());
  ini.Set(kSys, "CardBkImage", cardCover.toStdString());
  ini.Set(kSys, "CardSiz", std::to_string(sizeIndex));
  ini.Save(file);
}

CBallotFrameWnd::CBallotFrameWnd(std::deque<ballotPlayer*>& queue, const QString& title, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      queue_(queue),
      title_(title) {
  setObjectName("CBallotFrameWnd");
  setWindowTitle("DUIWnd");
  look_ = BallotLook::Load();
  // A stored size outside the three known ones draws the small cards.
  sizeIndex_ = look_.sizeIndex >= 0 && look_.sizeIndex <= 2 ? look_.sizeIndex : 0;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The size index must be settled by now, because the loader hands the current size to the board
  // it creates.
  form_ = LoadForm("Ballot.xml", CurrentSize(), this);
  if (form_) layout->addWidget(form_);
  board_ = Find<CPlayCombinationUI>("playcomlist");
  cover_ = Find<CCoverUI>("cover");
  if (board_) {
    connect(board_, &CPlayCombinationUI::shuffleComplete, this, &CBallotFrameWnd::OnShuffleComplete);
    connect(board_, &CPlayCombinationUI::cardClicked, this, &CBallotFrameWnd::OnCardClick);
  }
  if (cover_) {
    cover_->hide();
    connect(cover_, &CCoverUI::cardZoomEnd, this, &CBallotFrameWnd::OnCardZoomEnd);
    connect(cover_, &CCoverUI::clicked, cover_, &QWidget::hide);
  }
  // A button that the form does not contain is passed over, so a skin may leave it out.
  auto button = [this](const char* name, void (CBallotFrameWnd::*slot)()) {
    if (auto* b = Find<QAbstractButton>(name)) connect(b, &QAbstractButton::clicked, this, slot);
  };
  button("btnReset", &CBallotFrameWnd::OnReset);
  button("btnChange", &CBallotFrameWnd::OnChange);
  button("bkskinbtn", &CBallotFrameWnd::OnSettings);
  if (auto* b = Find<QAbstractButton>("maxbtn")) connect(b, &QAbstractButton::clicked, this, &QWidget::showMaximized);
  if (auto* b = Find<QAbstractButton>("restorebtn")) connect(b, &QAbstractButton::clicked, this, &QWidget::showNormal);
  resize(1024, 700);
  // This comes last because it fills the board and needs the look, the widgets and the signal
  // connections made above.
  OnWindowInit();
}

// Deletes the cards before the base class takes down the child widgets. The board's own destructor
// calls RemoveAll again and then finds nothing left to delete.
CBallotFrameWnd::~CBallotFrameWnd() {
  if (board_) board_->RemoveAll();
}

// Null when there is no form, or when the named widget is missing or of another type; callers have
// to test the result.
template <class W>
W* CBallotFrameWnd::Find(const char* name) const {
  return form_ ? form_->findChild<W*>(QString::fromLatin1(name)) : nullptr;
}

void CBallotFrameWnd::SetText(const char* name, const QString& text) {
  if (auto* l = Find<QLabel>(name))
    l->setText(text);
  else if (auto* b = Find<QAbstractButton>(name))
    b->setText(text);
}

void CBallotFrameWnd::SetShown(const char* name, bool shown) {
  if (auto* w = Find<QWidget>(name)) w->setVisible(shown);
}

// isHidden tells whether the widget itself was hidden, whereas isVisible would also be false while
// the window around it is not yet shown.
bool CBallotFrameWnd::Shown(const char* name) const {
  auto* w = Find<QWidget>(name);
  return w && !w->isHidden();
}

QString CBallotFrameWnd::CallText() const {
  if (queue_.empty()) return {};
  return "请" + Quoted(queue_.front()->name) + "上台抽取编号";
}

// With A, B and C queued the result is "A,B,C", or "B,C" with skipFirst, which is used when the
// status text already calls A to the stage.
QString CBallotFrameWnd::WaitingNames(bool skipFirst) const {
  QStringList names;
  for (size_t i = skipFirst ? 1 : 0; i < queue_.size(); ++i) names << QString::fromStdString(queue_[i]->name);
  return names.join(",");
}

void CBallotFrameWnd::RefreshCount() {
  SetText("cardCount", QString("剩余卡片:%1/%2").arg(queue_.size()).arg(board_ ? board_->CardCount() : 0));
}

void CBallotFrameWnd::OnWindowInit() {
  SetText("maintitle", title_);
  SetBackground(look_.background);
  if (board_) board_->SetCoverImage(look_.cardCover);
  if (!board_ || queue_.empty()) return;
  const cardSize& cs = CurrentSize();
  // The extra 10 pixels leave 5 on each side of a card, matching the offset of 5 in the board's
  // Relayout.
  board_->SetItemSize(QSize(cs.width + 10, cs.height + 10));
  board_->SetInset(5);
  for (ballotPlayer* p : queue_) {
    board_->AddCard(p);
    // AddCard appends, so the last index is the card just made. The board passes on clicks but not
    // the end of a flip, so that signal is connected card by card.
    CFlipCardUI* card = board_->Card(board_->CardCount() - 1);
    connect(card, &CFlipCardUI::flippedEnd, this, [this, card] { OnFlippedEnd(card); });
  }
  RefreshCount();
  SetText("waitingText", WaitingNames(false));
}

void CBallotFrameWnd::OnShuffleComplete() {
  ready_ = true;
  SetText("statusText", CallText());
  SetText("waitingText", WaitingNames(true));
  if (queue_.size() >= 2 && !Shown("btnChange")) SetShown("btnChange", true);
}

void CBallotFrameWnd::ShowOverlayOverBg() {
  QWidget* bg = Find<QWidget>("bg");
  if (!cover_ || !bg) return;
  // Geometry is relative to the parent, so the background's corner is first mapped into the
  // coordinates of the cover's parent.
  cover_->setGeometry(QRect(bg->mapTo(cover_->parentWidget(), QPoint(0, 0)), bg->size()));
  cover_->raise();
  cover_->show();
}

void CBallotFrameWnd::OnFlippedEnd(CFlipCardUI* card) {
  if (!cover_ || !Find<QWidget>("bg") || !cover_->isHidden()) return;
  ShowOverlayOverBg();
  // OnCardZoomEnd follows when the zoom is over, and it is what lets the next card be drawn.
  cover_->ZoomCard(card);
}

// After the last entrant the reset button turns into the finish button: OnReset sees the empty
// queue and closes the window instead of shuffling. Otherwise the button is hidden, so the next
// entrant is called without a new shuffle.
void CBallotFrameWnd::OnCardZoomEnd() {
  ready_ = true;
  if (queue_.empty()) {
    SetText("statusText", {});
    SetText("waitingText", {});
    SetText("btnReset", "抽签完成");
    SetShown("btnReset", true);
  } else {
    SetShown("btnReset", false);
    SetText("statusText", CallText());
    SetText("waitingText", WaitingNames(true));
    SetShown("waitingText", true);
  }
  RefreshCount();
  SetShown("btnChange", queue_.size() >= 2);
}

// Selection follows each click, but a card is drawn only when no other step is running, someone is
// waiting and the card is still face down. ready_ drops before the flip starts, so a second click
// cannot take another entrant meanwhile. The entrant leaves the queue here, and closeEvent gathers
// the drawn ones again from the card faces.
void CBallotFrameWnd::OnCardClick(CFlipCardUI* card) {
  if (!board_) return;
  board_->SelectItem(board_->IndexOf(card), false);
  if (!ready_ || queue_.empty() || card->Face().faceUp || card->Face().turning) return;
  ready_ = false;
  ballotPlayer* p = queue_.front();
  queue_.pop_front();
  card->StartFlip(p);
  SetText("statusText", Quoted(p->name) + "正在翻牌..");
}

void CBallotFrameWnd::OnReset() {
  if (!queue_.empty()) {
    // Not while a card turns or is shown enlarged: a shuffle then would
    // turn the drawn card face down and put it back into play.
    if (cover_ && cover_->Running()) return;
    if (board_)
      for (int i = 0; i < board_->CardCount(); ++i)
        if (board_->Card(i)->Face().turning) return;
    // Clicks draw nothing until OnShuffleComplete sets this again.
    ready_ = false;
    if (board_) board_->Shuffle();
    SetText("btnReset", "重新洗牌");
    SetText("statusText", "正在洗牌,请稍等..");
    SetShown("statusText", true);
    return;
  }
  // Set before close, so that closeEvent skips the question and keeps the result.
  complete_ = true;
  close();
}

// Sends the entrant in front to the back: A, B, C becomes B, C, A, and B is called next. With
// fewer than two there is nobody to change with.
void CBallotFrameWnd::OnChange() {
  if (queue_.size() < 2) return;
  queue_.push_back(queue_.front());
  queue_.pop_front();
  SetText("statusText", CallText());
  SetText("waitingText", WaitingNames(true));
}

void CBallotFrameWnd::OnSettings() {
  // The settings panel hides the cover again in its closeEvent.
  if (cover_ && Find<QWidget>("bg") && cover_->isHidden()) ShowOverlayOverBg();
  auto* set = new CBallotSysSet(this, geometry());
  set->show();
}

void CBallotFrameWnd::SetBackground(const QString& image) {
  // Stored before the widget is looked up, so the choice is saved even if the form has no
  // background.
  look_.background = image;
  QWidget* bg = Find<QWidget>("bg");
  if (!bg) return;
  const QPixmap pm = lots::Skin::Default().Image(image);
  if (auto* label = qobject_cast<QLabel*>(bg)) {
    label->setScaledContents(true);
    label->setPixmap(pm);
  }
}

void CBallotFrameWnd::SetCardCover(const QString& image) {
  look_.cardCover = image;
  if (board_) board_->SetCoverImage(image);
}

void CBallotFrameWnd::SetCardSize(int index) {
  if (index < 0 || index > 2) return;
  // Stored before the comparison on purpose of order: a stored 7 is drawn as size 0, and picking
  // size 0 then has to replace the 7 although nothing needs redrawing.
  look_.sizeIndex = index;
  if (index == sizeIndex_) return;
  sizeIndex_ = index;
  if (!board_) return;
  const cardSize& cs = CurrentSize();
  board_->SetItemSize(QSize(cs.width + 10, cs.height + 10));
  board_->SetCardSize(cs);
}

// Escape ends up here. Going through close makes it ask the same question as the window's close
// button, which QDialog::reject would bypass.
void CBallotFrameWnd::reject() { close(); }

// A second close while the question is open is ignored. Unless the draw is complete, the operator
// must confirm; declining keeps the window open but still saves the look. On leaving, drawn
// entrants are appended to the queue in card order. After a finished draw the queue was empty and
// now holds exactly those; after a cancelled one it is cleared, so BallotStart finds no number to
// write back.
void CBallotFrameWnd::closeEvent(QCloseEvent* e) {
  if (ui::AskingOnClose(this)) {
    e->ignore();
    return;
  }
  if (!complete_ && ui::AskOnClose(this, [] {
        return ui::MessageBox("是否真的要取消本次抽签活动", "关闭", MB_OKCANCEL | MB_ICONQUESTION);
      }) != IDOK) {
    look_.Save();
    e->ignore();
    return;
  }
  if (board_)
    for (int i = 0; i < board_->CardCount(); ++i)
      if (ballotPlayer* p = board_->Card(i)->Face().entrant) queue_.push_back(p);
  if (!complete_) queue_.clear();
  look_.Save();
  e->accept();
  done(complete_ ? Accepted : Rejected);
}

void CBallotFrameWnd::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  if (e->type() != QEvent::WindowStateChange) return;
  const bool max = isMaximized();
  SetShown("maxbtn", !max);
  SetShown("restorebtn", max);
}

CBallotSysSet::CBallotSysSet(CBallotFrameWnd* frame, const QRect& frameRect)
    : QWidget(frame, Qt::Tool | Qt::FramelessWindowHint), frame_(frame) {
  setObjectName("CBallotSysSet");
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  QWidget* form = LoadForm("SetCon.xml", frame->CurrentSize(), this);
  if (form) layout->addWidget(form);
  const int width = form ? form->width() : 220;
  // The panel lies along the right edge of the frame, over its full height.
  setGeometry(frameRect.right() - width, frameRect.top(), width, frameRect.height());

  const BallotLook& look = frame->Look();
  auto mark = [this](const QString& name) {
    if (auto* r = findChild<QAbstractButton*>(name)) r->setChecked(true);
  };
  // "bk6" stands for a picture chosen from disk and remains marked when none of the five built-in
  // names matches.
  QString bk = "bk6";
  for (int i = 1; i <= 5; ++i)
    if (look.background == QString("backgroud_%1.jpg").arg(i)) bk = QString("bk%1").arg(i);
  mark(bk);
  // Picture numbers are three higher than button numbers: cardcover_4.png marks Card_bk1 and
  // cardcover_7.png marks Card_bk4.
  for (int i = 4; i <= 7; ++i)
    if (look.cardCover == QString("cardcover_%1.png").arg(i)) mark(QString("Card_bk%1").arg(i - 3));
  if (look.sizeIndex >= 0 && look.sizeIndex <= 2) mark(QString("Card_sz%1").arg(look.sizeIndex + 1));
  // Connected after the marks are set, so showing the current look does not count as a selection.
  // Switching between radio buttons toggles two of them, and the one going off is ignored.
  for (QAbstractButton* b : findChildren<QAbstractButton*>())
    connect(b, &QAbstractButton::toggled, this, [this, b](bool on) {
      if (on) OnSelectChanged(b->objectName());
    });
  initialised_ = true;
}

// The button name carries the choice: "bk3" gives backgroud_3.jpg, "Card_bk2" gives
// cardcover_5.png and "Card_sz1" gives size index 0. "bk6" must be tested before the general "bk"
// prefix, which would look for a sixth built-in picture.
void CBallotSysSet::OnSelectChanged(const QString& name) {
  if (!initialised_ || !frame_) return;
  if (name == "bk6") {
    ChooseFile();
    return;
  }
  if (name.startsWith("bk")) {
    frame_->SetBackground(QString("backgroud_%1.jpg").arg(name.mid(2).toInt()));
  } else if (name.startsWith("Card_bk")) {
    frame_->SetCardCover(QString("cardcover_%1.png").arg(name.mid(7).toInt() + 3));
  } else if (name.startsWith("Card_sz")) {
    frame_->SetCardSize(name.mid(7).toInt() - 1);
  }
}

void CBallotSysSet::ChooseFile() {
  // The file dialog takes the focus; the window stays until it returns.
  choosing_ = true;
  std::string chosen;
  es::OpenFileRequest req;
  req.filter = "图片文件(*.bmp; *.jpg;*.png)|*.jpg;*.jpeg;*.png;*.bmp||";
  const bool ok = es::RunOpenFileDialog(req, chosen);
  choosing_ = false;
  // This is the form that ChosenFilePath takes apart. Cancelling the dialog leaves the background
  // as it was.
  if (ok && frame_) frame_->SetBackground("file='" + QString::fromStdString(chosen) + "' ");
}

bool CBallotSysSet::event(QEvent* e) {
  if (e->type() == QEvent::WindowDeactivate && !choosing_) close();
  return QWidget::event(e);
}

// The panel deletes itself on closing, so it must refuse to close while ChooseFile is still
// running in it.
void CBallotSysSet::closeEvent(QCloseEvent* e) {
  if (choosing_) {
    e->ignore();
    return;
  }
  if (frame_ && frame_->Cover()) frame_->Cover()->hide();
  QWidget::closeEvent(e);
}
