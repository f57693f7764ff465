/*
 * Runs a panel whose look and controls come from a skin INI file. Create or the first show leads
 * through initOnce to OnInitDialog, which calls LoadSkin when the file exists; LoadSkin drops the
 * old skin, loads the pictures, sizes the panel and then creates the buttons and labels. Each
 * control holds its position in m_buttons or m_labels as an index, and the Dispatch methods turn
 * that index back into a name for the virtual hooks. The skin file must therefore be set before
 * initialisation, and the lists must keep their order.
 */
#include "widgets/SkinDialog.h"

#include "widgets/MenuResource.h"
#include "widgets/MyMenu.h"
#include "widgets/MyMessageBox.h"
#include "widgets/SkinButton.h"
#include "widgets/SkinEntry.h"
#include "widgets/SkinLabel.h"

#include "foundation/IniReader.h"

#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {

const QString kScreen = QStringLiteral("Screen");
const QString kChartRec = QStringLiteral("ChartRec");

// Passes a width and height because QRect's two-corner form counts the right and bottom edges as
// inside: left 10 with width 20 gives right() 29, not 30.
QRect toRect(const LayoutRect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

} // namespace

CSkinDialog::CSkinDialog() : CSkinDialog(0, nullptr) {}

CSkinDialog::CSkinDialog(UINT templateId, QWidget* parent)
    : QDialog(parent), m_templateId(templateId) {
  // Without tracking, Qt sends move events only while a mouse button is held, and OnSkinMouseMove
  // would miss plain hovering.
  setMouseTracking(true);
}

CSkinDialog::~CSkinDialog() { DetachMessages(); }

BOOL CSkinDialog::Create(QWidget* parent, UINT templateId) {
  m_templateId = templateId;
  // Qt::Widget takes away the dialog's window flag, so the panel is embedded in its parent.
  // setParent also leaves it hidden, so the caller has to show it.
  setParent(parent, Qt::Widget);
  initOnce();
  return TRUE;
}

void CSkinDialog::initOnce() {
  if (m_initialised)
    return;
  // Set before the hook runs, so a show or Create triggered from inside OnInitDialog does not
  // initialise a second time.
  m_initialised = true;
  OnInitDialog();
}

BOOL CSkinDialog::OnInitDialog() {
  if (!m_skinFile.isEmpty() && QFileInfo::exists(m_skinFile))
    LoadSkin();
  return TRUE;
}

void CSkinDialog::showEvent(QShowEvent* event) {
  initOnce();
  QDialog::showEvent(event);
}

void CSkinDialog::FreeSkin() {
  m_images = SkinStateImages();
  // A hook may reload the skin from inside a control's own mouse handler: the controls go
  // once that handler has returned.
  for (CSkinButton* b : m_buttons) {
    // Deletion is deferred, so the old control is hidden now; otherwise it would stay on screen
    // beside its replacement.
    b->hide();
    b->deleteLater();
  }
  for (CSkinLabel* l : m_labels) {
    l->hide();
    l->deleteLater();
  }
  // Emptied at once, although the controls still exist, so that look-ups no longer find them and
  // new indices start at 0.
  m_buttons.clear();
  m_labels.clear();
}

void CSkinDialog::LoadSkin() {
  FreeSkin();
  const CIniReader ini(m_skinFile);
  const QString folder = QFileInfo(m_skinFile).path() + QLatin1Char('/');
  const QString main = ini.GetString(kScreen, QStringLiteral("Main"), QString());
  const QString mask = ini.GetString(kScreen, QStringLiteral("Mask"), main);
  const QString over = ini.GetString(kScreen, QStringLiteral("Over"), main);
  const QString down = ini.GetString(kScreen, QStringLiteral("Down"), main);
  const QString disabled = ini.GetString(kScreen, QStringLiteral("Disabled"), main);

  QSize size;
  LoadPictureBitmap(folder + main, &m_images.main, &size);
  QImage maskImage; // only its size is kept: the panel's size
  LoadPictureBitmap(folder + mask, &maskImage, &size);
  // Every load overwrites size, so this must stay between the mask and the next picture. An
  // unreadable mask gives 0 x 0.
  resize(size);
  LoadPictureBitmap(folder + over, &m_images.over, &size);
  LoadPictureBitmap(folder + down, &m_images.down, &size);
  LoadPictureBitmap(folder + disabled, &m_images.disabled, &size);

  // The controls take their crops while being created, so all four images must be loaded by now.
  CreateSkinButtons();
  CreateSkinLabels();
  update();
}

void CSkinDialog::CreateSkinButtons() {
  for (const QString& value : ReadSkinEntries(m_skinFile, QStringLiteral("BUTTONINFO"))) {
    const SkinButtonEntry entry = ParseSkinButtonEntry(value);
    // The index is the list size before the append, hence the button's own position: the third
    // button gets 2. Dispatching relies on this.
    auto* b = new CSkinButton(this, entry.name, int(m_buttons.size()));
    ApplyControlRect(b, entry.rect);
    b->SetSkinImages(m_images, toRect(entry.rect));
    b->SetTooltipText(entry.toolTip);
    b->SetToggle(entry.toggle);
    // A child added to a parent that is already visible stays hidden until shown, as happens when
    // a skin is reloaded.
    b->show();
    m_buttons.append(b);
  }
}

void CSkinDialog::CreateSkinLabels() {
  for (const QString& value : ReadSkinEntries(m_skinFile, QStringLiteral("TEXTINFO"))) {
    const SkinLabelEntry entry = ParseSkinLabelEntry(value);
    auto* l = new CSkinLabel(this, entry.name, int(m_labels.size()));
    l->setText(entry.text);
    ApplyControlRect(l, entry.rect);
    if (entry.name == kChartRec)
      l->AddVerticalScrollBar();
    l->SetSkinImage(m_images.main, toRect(entry.rect));
    l->SetText(entry.text);
    l->SetTextColor(entry.color);
    l->show();
    m_labels.append(l);
  }
}

CSkinButton* CSkinDialog::button(const QString& name) const {
  for (CSkinButton* b : m_buttons)
    if (b->Name() == name)
      return b;
  return nullptr;
}

CSkinLabel* CSkinDialog::label(const QString& name) const {
  for (CSkinLabel* l : m_labels)
    if (l->Name() == name)
      return l;
  return nullptr;
}

QWidget* CSkinDialog::GetSkinControl(int kind, const QString& name) {
  if (kind == kButtons)
    return button(name);
  if (kind != kLabels)
    return nullptr;
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(1.5);
  for (CSkinLabel* l : m_labels) {
    l->SetLabelFont(font);
    if (l->Name() == name)
      return l;
  }
  return nullptr;
}

// A name without a control is ignored here and in the other setters; the getters answer FALSE or
// an empty text.
void CSkinDialog::SetButtonCheck(const QString& name, BOOL state) {
  if (CSkinButton* b = button(name))
    b->SetChecked(state);
}

BOOL CSkinDialog::GetButtonCheck(const QString& name) const {
  const CSkinButton* b = button(name);
  return b ? b->GetChecked() : FALSE;
}

void CSkinDialog::EnableButton(const QString& name, BOOL enable) {
  if (CSkinButton* b = button(name))
    b->setEnabled(enable != FALSE);
}

void CSkinDialog::SetButtonToolTip(const QString& name, const QString& text) {
  if (CSkinButton* b = button(name))
    b->SetTooltipText(text);
}

void CSkinDialog::SetLabelToolTip(const QString& name, const QString& text) {
  if (CSkinLabel* l = label(name))
    l->SetTooltipText(text);
}

void CSkinDialog::SetLabelText(const QString& name, const QString& text) {
  if (CSkinLabel* l = label(name))
    l->SetText(text);
}

QString CSkinDialog::GetLabelText(const QString& name) const {
  const CSkinLabel* l = label(name);
  return l ? l->GetText() : QString();
}

// The controls only pass their own index; any other is ignored.
void CSkinDialog::DispatchButtonClicked(int index) {
  if (index >= 0 && index < m_buttons.size())
    OnButtonClicked(m_buttons[index]->Name());
}

void CSkinDialog::DispatchButtonPressed(int index) {
  if (index >= 0 && index < m_buttons.size())
    OnButtonPressed(m_buttons[index]->Name());
}

void CSkinDialog::DispatchLabelClicked(int index) {
  if (index >= 0 && index < m_labels.size())
    OnLabelClicked(m_labels[index]->Name());
}

void CSkinDialog::SetRegionFromBitmap(const QImage& bitmap) {
  const std::optional<QRegion> region = BitmapToRegion(bitmap);
  // An empty bitmap gives no region: the user sees a message and the window keeps its former
  // shape.
  if (!region)
    MyMessageBox::Show(QStringLiteral("Resimden Region Olulamad"), QStringLiteral("Hata"));
  else
    setMask(*region);
  update();
}

LRESULT CSkinDialog::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND)
    return OnCommand(UINT(wParam & 0xFFFF));
  return 0;
}

void CSkinDialog::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // What the main image does not cover stays as a fresh bitmap is: black.
  painter.fillRect(event->rect(), Qt::black);
  // Drawn unscaled: with a 400 x 300 mask and a 300 x 300 main image, the right 100 columns stay
  // black.
  if (!m_images.main.isNull())
    painter.drawImage(QPoint(0, 0), m_images.main);
}

void CSkinDialog::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton || m_contextMenuId == 0) {
    QDialog::mousePressEvent(event);
    return;
  }
  const std::unique_ptr<QMenu> menu = LoadMenuResource(m_contextMenuId);
  if (!menu)
    return;
  // Blocks until the menu closes and gives null when nothing was chosen. The menu object must
  // outlive the use of the action's data below.
  const QAction* chosen = menu->exec(QCursor::pos());
  if (chosen)
    SendMessage(GetSafeHwnd(), WM_COMMAND, chosen->data().toUInt(), 0);
}

void CSkinDialog::mouseMoveEvent(QMouseEvent* event) {
  QDialog::mouseMoveEvent(event);
  const QPoint at = event->position().toPoint();
  OnSkinMouseMove(QString(), at.x(), at.y());
}
