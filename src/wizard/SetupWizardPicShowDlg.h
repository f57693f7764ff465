#pragma once
// CSetupWizardPicShowDlg: page 1 of the setup wizard, a tour of four pictures in the language of
// the installation ("Pic1.bmp" to "Pic4.bmp" of the program folder's "Wizard/<language>/"),
// chosen with four dot buttons under the picture. Picture 1 shows by itself 100 ms after the
// page is built and 70 ms after RestartTour. A missing picture leaves the area as it was.

#include <QBasicTimer>
#include <QImage>
#include <QString>
#include <QWidget>

class CImageButton;

// The folder of the tour's pictures below the program folder, by the installation's "LANG"
// value: "Wizard/cn/" for "2052", "Wizard/en/" for "1033", "Wizard/ptg/" for "1046",
// "Wizard/ru/" for "1049"; the program folder itself ("") for any other value or none. The
// pictures are read from the program folder, else from the resource folder.
QString WizardPictureFolder(const QString& langValue);
// The language of the tour: the installation's value when it names one of the four, else (a fresh
// install has none) the interface's language, English when that is none of them.
QString TourLanguageValue();

class CSetupWizardPicShowDlg : public QWidget {
  Q_OBJECT

public:
  static constexpr int IDD = 1716;
  static constexpr int kDotIds[4] = {16251, 16250, 16253, 16254};
  static constexpr QRect kPictureArea{40, 20, 712, 400};

  explicit CSetupWizardPicShowDlg(QWidget* parent = nullptr);

  void RestartTour();
  // Picture k (1 to 4): its dot highlighted, its file drawn over the picture area.
  void ShowPicture(int k);

  QWidget* GetDlgItem(int id) const;
  QString PictureFolder() const { return m_folder; }
  int ShownPicture() const { return m_shown; }
  // The dot of picture k has the highlighted bitmap.
  bool IsDotHighlighted(int k) const;

protected:
  void timerEvent(QTimerEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  CImageButton* m_dots[4];
  bool m_highlighted[4] = {};
  QString m_folder;
  QBasicTimer m_firstPicture;
  QImage m_picture; // what the area shows: the last picture that loaded
  int m_shown = 0;
};
