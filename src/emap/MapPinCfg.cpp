/*
 * Lets the user view or edit one map pin in a modal dialog. The caller fills the public members,
 * DoModal copies them into the controls, and the button handlers write icon and colour back at
 * once, while the name is read only in accept. So the icon and colour members may have changed
 * after a cancel too, and the caller has to go by DoModal's result. The icon picker is a child of
 * the dialog; its choice arrives as a message in WindowProc.
 */
#include "emap/MapPinCfg.h"

#include "emap/MapIcoSelDlg.h"
#include "emap/MapTreeRules.h"
#include "foundation/LanTable.h"
#include "users/UserDialogs.h"
#include "widgets/ColorBtn.h"
#include "widgets/ColorRef.h"
#include "widgets/ColorStatic.h"
#include "widgets/WidgetMessages.h"
#include "widgets/WindowHelpers.h"

#include <QColorDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace {
QColor PickColor(QWidget* parent, QColor initial) {
  return QColorDialog::getColor(initial, parent);
}
} // namespace

CMapPinCfg::CMapPinCfg(const QString& iconFolder, const QStringList& icons, QWidget* parent)
    : CFramedDialog(parent), ChooseColor(PickColor), m_iconFolder(iconFolder), m_icons(icons),
      m_group(CreateControl<QGroupBox>(this, 1272)), m_name(CreateControl<QLineEdit>(this, 1151)),
      m_iconButton(CreateControl<CColorBtn>(this, 1265)),
      m_colorButton(CreateControl<CColorBtn>(this, 1266)), m_picker(nullptr) {
  setObjectName(QStringLiteral("CMapPinCfg"));
  setModal(true);
  resize(340, 250);
  m_name->setMaxLength(kMapNameMax);
  m_group->setTitle(GetLanText(10595));
  auto* ok = MakeButton(this, IDOK, 10293);
  auto* cancel = MakeButton(this, IDCANCEL, 10294);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(m_iconButton, &QAbstractButton::clicked, this, [this] { OnIconButton(); });
  connect(m_colorButton, &QAbstractButton::clicked, this, [this] { OnColorButton(); });
  // The group's controls are its siblings inside its rectangle (g its corner), where
  // EnableGroupBoxContents finds them.
  const QRect area = ClientArea();
  // With the client area's corner at (0, 0), x is 14, y is 12 and g is (14, 42), which puts the
  // name field at (124, 66).
  const int x = area.left() + 14, y = area.top() + 12;
  const QPoint g(x, y + 30);
  const struct {
    QWidget* widget;
    QRect rect;
  } places[] = {{MakeLabel(this, 1254, 10599), {x, y, 90, 22}},
                {MakeLabel(this, 1255, 0), {x + 94, y, 210, 22}},
                {m_group, {g.x(), g.y(), 310, 130}},
                {MakeLabel(this, 1208, 10596), {g.x() + 10, g.y() + 24, 96, 24}},
                {m_name, {g.x() + 110, g.y() + 24, 186, 24}},
                {MakeLabel(this, 1269, 10597), {g.x() + 10, g.y() + 58, 96, 24}},
                {m_iconButton, {g.x() + 110, g.y() + 56, 34, 30}},
                {MakeLabel(this, 1267, 10598), {g.x() + 10, g.y() + 92, 96, 24}},
                {m_colorButton, {g.x() + 110, g.y() + 92, 60, 26}},
                {ok, {x + 122, y + 172, 88, 28}},
                {cancel, {x + 222, y + 172, 88, 28}}};
  for (const auto& place : places)
    place.widget->setGeometry(place.rect);
  m_picker = new CMapIcoSelDlg(m_iconFolder, m_icons, this);
}

// Message delivery ends while the object is still a CMapPinCfg; in a base destructor WindowProc
// would no longer resolve to this class.
CMapPinCfg::~CMapPinCfg() { DetachMessages(); }

QWidget* CMapPinCfg::GetDlgItem(int id) const { return FindDlgItem(this, id); }

// The controls are filled here and not in the constructor, because the caller sets the members
// between the two.
int CMapPinCfg::DoModal() {
  OnInitDialog();
  return exec();
}

void CMapPinCfg::OnInitDialog() {
  setWindowTitle(GetLanText(10594));
  m_name->setText(m_strName);
  if (auto* binding = qobject_cast<CColorStatic*>(GetDlgItem(1255)))
    binding->setText(m_strBinding);
  // OK and Cancel lie outside the group's rectangle (it ends at y + 160, they start at y + 172),
  // so they are not among the contents switched here.
  EnableGroupBoxContents(m_group, m_bEditMode);
  m_iconButton->SetImage(m_strIconPath);
  m_colorButton->SetColor(m_textColor);
}

// Both points are mapped to dialog coordinates, in which the child picker is moved. show() does
// not wait: the choice comes later, through WindowProc.
void CMapPinCfg::OnIconButton() {
  const QWidget* label = GetDlgItem(1269);
  const QPoint labelAt = label->mapTo(this, QPoint(0, 0));
  const QPoint below = m_iconButton->mapTo(this, QPoint(0, m_iconButton->height()));
  m_picker->move(labelAt.x() - 10, below.y());
  m_picker->show();
  m_picker->raise();
}

void CMapPinCfg::OnColorButton() {
  // An empty hook counts as cancelled, since a default QColor is invalid; the old colour then
  // stays.
  const QColor chosen = ChooseColor ? ChooseColor(this, Qt::black) : QColor();
  if (!chosen.isValid())
    return;
  m_textColor = QColorToColorRef(chosen);
  m_colorButton->SetColor(m_textColor);
}

// wParam is an index into m_icons and is checked before use; any other message or index changes
// nothing. Path and index are set together so that they go on naming the same icon.
LRESULT CMapPinCfg::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  const int index = int(wParam);
  if (message != WM_MAPPIN_ICON_CLICKED || index < 0 || index >= m_icons.size())
    return 0;
  m_strIconPath = m_iconFolder + m_icons[index];
  m_iconButton->SetImage(m_strIconPath);
  m_picker->hide();
  m_nIconIndex = index;
  return 0;
}

void CMapPinCfg::accept() {
  m_strName = m_name->text();
  done(IDOK);
}

// A press beside the open picker closes it without a choice. The picker's geometry and the event
// position are both in dialog coordinates, so they compare directly.
void CMapPinCfg::mousePressEvent(QMouseEvent* event) {
  if (m_picker->isVisible() && !m_picker->geometry().contains(event->position().toPoint()))
    m_picker->hide();
  CFramedDialog::mousePressEvent(event);
}
