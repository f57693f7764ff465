#pragma once
// The base of the main window's bitmap-skinned panels. A panel names its skin INI file before
// its initialisation; the dialog then paints its whole client area from the skin's main image
// and creates the skin buttons ("BUTTONINFO") and labels ("TEXTINFO") that the file lists, each
// showing the crops of the skin images under its rectangle. The panel never handles these
// controls one by one: their presses, clicks and moves arrive at the virtual hooks with the
// control's name from the file, and the look-ups find a control by name (names compare exactly;
// the first match wins).
//
// The skin file's section "Screen" names the pictures, relative to the file's folder: "Main",
// and "Mask", "Over", "Down", "Disabled", each defaulting to Main. The panel takes the size of
// the Mask picture.

#include "widgets/SkinBitmaps.h"

#include "platform/WinTypes.h"
#include "platform/WindowMessages.h"

#include <QDialog>
#include <QList>

class CSkinButton;
class CSkinLabel;

class CSkinDialog : public QDialog, public MessageTarget {
  Q_OBJECT

public:
  static constexpr int kButtons = 0;
  static constexpr int kLabels = 1;

  CSkinDialog();
  explicit CSkinDialog(UINT templateId, QWidget* parent = nullptr);
  ~CSkinDialog() override;

  UINT TemplateId() const { return m_templateId; }
  // Runs the dialog modally: 1 (IDOK) or 2 (IDCANCEL).
  int DoModal() { return exec(); }
  // The full path of the skin INI file; set it before the dialog is initialised.
  void SetSkinFile(const QString& path) { m_skinFile = path; }
  QString SkinFile() const { return m_skinFile; }
  // The menu resource whose popup a right click shows (0: none).
  void SetContextMenu(UINT menuId) { m_contextMenuId = menuId; }
  UINT ContextMenu() const { return m_contextMenuId; }

  // The button (kind 0) or label (kind 1) of the name; null when none or for another kind. A label
  // search gives every label it passes, the match included, a new font (Arial, 1.5 points).
  QWidget* GetSkinControl(int kind, const QString& name);
  void SetButtonCheck(const QString& name, BOOL state);
  BOOL GetButtonCheck(const QString& name) const;
  void EnableButton(const QString& name, BOOL enable);
  void SetButtonToolTip(const QString& name, const QString& text);
  void SetLabelToolTip(const QString& name, const QString& text);
  void SetLabelText(const QString& name, const QString& text);
  // The label's text as last set (a label's window text does not keep it); empty when none.
  QString GetLabelText(const QString& name) const;

  // A child panel of the parent, initialised at once.
  virtual BOOL Create(QWidget* parent, UINT templateId);
  virtual void OnSkinNotify(const QString&) {}
  virtual void OnButtonClicked(const QString&) {}
  virtual void DispatchButtonClicked(int index);
  virtual void OnButtonPressed(const QString&) {}
  virtual void DispatchButtonPressed(int index);
  virtual void OnSkinScroll(const QString&, int, int) {}
  virtual void OnSkinEvent(int, int, int) {}
  virtual void OnLabelClicked(const QString&) {}
  virtual void DispatchLabelClicked(int index);
  // Client coordinates for the panel itself (empty name), control coordinates for a control.
  virtual void OnSkinMouseMove(const QString&, int, int) {}
  // The window takes the shape of the bitmap's pixels that are not pure white.
  virtual void SetRegionFromBitmap(const QImage& bitmap);
  // Replaces the images and controls by those the skin file describes.
  virtual void LoadSkin();
  void FreeSkin();

  // Runs once, before the dialog first shows or when it is created as a panel. Loads the skin
  // when the skin file exists; derived panels set their skin file and then call this.
  virtual BOOL OnInitDialog();
  // A command of the right-click menu, or any WM_COMMAND sent to the panel.
  virtual BOOL OnCommand(UINT) { return FALSE; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  const QList<CSkinButton*>& Buttons() const { return m_buttons; }
  const QList<CSkinLabel*>& Labels() const { return m_labels; }
  const SkinStateImages& Images() const { return m_images; }

  void accept() override { done(IDOK); }
  void reject() override { done(IDCANCEL); }

protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

private:
  void initOnce();
  void CreateSkinButtons();
  void CreateSkinLabels();
  CSkinButton* button(const QString& name) const;
  CSkinLabel* label(const QString& name) const;

  UINT m_templateId = 0;
  bool m_initialised = false;
  QList<CSkinButton*> m_buttons;
  QList<CSkinLabel*> m_labels;
  QString m_skinFile;
  UINT m_contextMenuId = 0;
  SkinStateImages m_images;
};
