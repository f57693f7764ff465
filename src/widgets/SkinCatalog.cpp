/*
 * Builds two constant tables on first use: the image files a skin is asked for, each with its
 * kind, and the layout files with the keys expected in each. The private builders images() and
 * layoutFiles() put the lists together, and the two public functions keep the results and hand out
 * references to them. The names are literals, apart from some keys of bottom_config.ini that
 * PreviewToolLayoutKey derives, so a renamed file or key has to be changed here by hand. Entries
 * are neither sorted nor checked for duplicates.
 */
#include "widgets/SkinCatalog.h"

namespace {

// Joins folder and name as they stand, with no separator added, so a folder must end in '/' or be
// empty. With "main/" the name "bg.png" becomes "main/bg.png"; with "" the name "Splash.png" stays
// as it is and means the skin folder itself.
void addAll(QList<SkinImage>& all, const QString& folder, const QStringList& names,
            SkinImageKind kind) {
  for (const QString& name : names)
    all.append({folder + name, kind});
}

// The list is grouped by folder and kind: first the strips, pictures and bitmaps of "main/", then
// the same three kinds from the skin folder itself. A caller that needs another order or a single
// kind has to sort or filter by SkinImage::kind.
QList<SkinImage> images() {
  QList<SkinImage> all;
  // Each text goes into SkinImage::path unchanged, so spelling and case must be those of the file.
  // Case follows no pattern that could be derived: "Disconnect.png" stands beside "connect.png",
  // and "Preview_Zoom.png" beside "zoom_in.png".
  const QStringList strips = {"AllWin.png",
                              "Color.png",
                              "Curise.png",
                              "Dis_All.png",
                              "Disconnect.png",
                              "Fullscreen.png",
                              "GroupTalk.png",
                              "HideTree.png",
                              "MultiMonitor.png",
                              "Porset.png",
                              "Preview_Capture.png",
                              "Preview_Close.png",
                              "Preview_Record.png",
                              "Preview_Sound.png",
                              "Preview_Talk.png",
                              "Preview_Zoom.png",
                              "Preview_Zoom_In.png",
                              "Sequence.png",
                              "ShowTree.png",
                              "TitleLine.png",
                              "about.png",
                              "alarm.png",
                              "alarmlink.png",
                              "an.png",
                              "button2.png",
                              "close.png",
                              "connect.png",
                              "device.png",
                              "device_list.png",
                              "groupmanage.png",
                              "help.png",
                              "hide.png",
                              "lock.png",
                              "log.png",
                              "login_buttom.png",
                              "min.png",
                              "mute.png",
                              "option.png",
                              "ptz.png",
                              "record.png",
                              "recordmanage.png",
                              "show.png",
                              "snapshot.png",
                              "talkback.png",
                              "top_tab.png",
                              "usermanage.png",
                              "win1.png",
                              "win4.png",
                              "win6.png",
                              "win7.png",
                              "win8.png",
                              "win9.png",
                              "win13.png",
                              "win16.png",
                              "win20.png",
                              "win25.png",
                              "win36.png",
                              "win49.png",
                              "win64.png",
                              "zoom_in.png",
                              "zoom_out.png"};
  addAll(all, "main/", strips, SkinImageKind::ButtonStrip);
  // The kind comes from the list a name stands in, not from its extension: strips and pictures are
  // both PNG files. A four-frame image entered here would be catalogued as a Picture, and nothing
  // in this code would notice.
  const QStringList pictures = {"BottomTool_bg.png",
                                "DlgBG_background.png",
                                "Login_background.png",
                                "Logo.png",
                                "PreviewTool.png",
                                "Psw_normal_en.png",
                                "Video_ConstrastStatic.png",
                                "Video_HueStatic.png",
                                "Video_LightStatic.png",
                                "Video_SaturationStatic.png",
                                "alarm_bg.png",
                                "bg.png",
                                "header_bg.png",
                                "right_normal_en.png",
                                "setup_bg.png",
                                "setup_bg2.png",
                                "title_btn_bg.png"};
  addAll(all, "main/", pictures, SkinImageKind::Picture);
  const QStringList bitmaps = {
      "ColorSlider.bmp",   "MenuBK.bmp",          "MenuCheck.bmp",    "PTZSliderDisable.bmp",
      "PTZSliderDown.bmp", "PTZSliderNormal.bmp", "PreViewTitle.bmp", "ServerTreeBk.bmp",
      "SoundDis.bmp",      "SoundFocus.bmp",      "SoundNormal.bmp",  "SpeedNormal.bmp",
      "SpeedSel.bmp",      "colorThumb.bmp",      "sound.bmp",        "sounda.bmp"};
  addAll(all, "main/", bitmaps, SkinImageKind::Bitmap);
  // The few that live in the skin folder itself.
  addAll(all, "",
         {"Map_Edit.png", "Map_ZoomIn.png", "Map_ZoomOut.png", "Map_RealSize.png",
          "Map_AutoSize.png", "Map_FullScreen.png"},
         SkinImageKind::ButtonStrip);
  addAll(all, "", {"Splash.png", "LeftView.png"}, SkinImageKind::Picture);
  addAll(all, "", {"ImageList.bmp", "FolderClose.bmp"}, SkinImageKind::Bitmap);
  return all;
}

// Describes each layout file in one aggregate. The lists built before the return are those that
// more than one entry shares, or that have to be computed, as for bottom_config.ini; the remaining
// keys are written directly in the entry of their file.
QList<SkinLayoutFile> layoutFiles() {
  const auto A = LayoutMode::Absolute;
  const auto E = LayoutMode::EdgeRelative;
  // These keys serve twice: they are added to the bottom bar's controls as they are, and the loop
  // below derives further keys from them. The numbers in BTN_1_WIN to BTN_64_WIN are the same
  // thirteen as in win1.png to win64.png above, but no code ties the two lists together, so a new
  // number has to be entered in both.
  const QStringList previewTool = {
      "BTN_CONNECT",    "BTN_DISCONNECT",  "BTN_DISCONNECT_ALL", "BTN_LINE",
      "BTN_1_WIN",      "BTN_4_WIN",       "BTN_6_WIN",          "BTN_7_WIN",
      "BTN_8_WIN",      "BTN_9_WIN",       "BTN_13_WIN",         "BTN_16_WIN",
      "BTN_20_WIN",     "BTN_25_WIN",      "BTN_36_WIN",         "BTN_49_WIN",
      "BTN_64_WIN",     "BTN_FULL_WINDOW", "BTN_SEQUENCE",       "BTN_MULTI_MONITOR",
      "BTN_GROUP_TALK", "BTN_DEVICE",      "BTN_OPTION",         "BTN_GROUP",
      "BTN_RECORD",     "BTN_ALARMLINK",   "BTN_USER",           "BTN_LOG"};
  QStringList bottom = {"BTN_ABOUT", "BTN_LIVE", "BTN_PLAYBACK", "BTN_SYSCONFIG",
                        "BTN_DVICE", "BTN_EMAP", "BTN_EXPORT",   "PICTURE_LOGO"};
  bottom += previewTool;
  // Adds the key that PreviewToolLayoutKey gives for the argument 3, but only where it differs
  // from the plain key. A key that comes back unchanged is already in bottom through previewTool,
  // and appending it again would list it twice.
  for (const QString& key : previewTool)
    if (PreviewToolLayoutKey(key, 3) != key)
      bottom.append(PreviewToolLayoutKey(key, 3));
  // Written out by hand because previewTool holds only BTN_GROUP_TALK, not this key.
  bottom.append("BTN_GROUP_TALK_PTG");
  // Shared by menutool_config.ini, PTZ_config.ini and menumanagecfg_config.ini. The PTZ entry adds
  // a third key with operator+, which makes a new list and leaves this one unchanged for the
  // others.
  const QList<SkinKey> screen = {{"SCREEN", "MaxWindow_Size"}, {"SCREEN", "MinWindow_Size"}};
  // The only label asked of the two menu panels, menutool_config.ini and menumanagecfg_config.ini.
  const QStringList deploy = {"STATIC_TITELINFO"};
  // The values are matched to SkinLayoutFile by position: file, mode, controls, values,
  // skinDialog, buttons, labels. Controls, buttons and labels are all string lists, so swapping
  // two of them still compiles but asks for the names in the wrong section. An empty list means
  // that nothing of that sort is asked of the file: menutool_config.ini has no positioned
  // controls, only buttons and a label found by name, while PTZ_config.ini has both, with
  // PTZ_SPEED_SLIDER as its one positioned control.
  return {
      {"DEV_config.ini", A, {"BTN_DEVICE_LIST", "BTN_GROUP_LIST"}, {}, false, {}, {}},
      {"header.ini",
       E,
       {"STATIC_TITLE", "STATIC_TIME", "STATIC_BTN_BG", "BTN_LOCK", "BTN_MIN", "BTN_CLOSE",
        "BTN_ABOUT"},
       {{"TITLE", "FONTSIZE"}, {"TITLE", "COLOR"}},
       false,
       {},
       {}},
      {"leftbottom_config.ini",
       A,
       {"BTN_HIDE", "BTN_PTZ", "BTN_PORSET", "BTN_CRUISE", "BTN_COLOR"},
       {},
       true,
       {},
       {}},
      {"Login_config.ini",
       A,
       {"STATIC_TITLE", "BTN_LOGIN", "BTN_EXIT", "STATIC_LOGIN", "STATIC_PWD", "COMBO_NAME",
        "EDIT_PSW", "CHECKBOX_AUTOLOGIN", "CHECKBOX_REMEMBER_PWD"},
       {{"FONT", "FONTCOLOR"}},
       false,
       {},
       {}},
      {"shortcuts.ini",
       E,
       {"BTN_CONNECT", "BTN_DISCONNECT", "BTN_DISCONNECT_ALL", "BTN_WINDOWS", "BTN_FULL_WINDOW",
        "BTN_SEQUENCE", "BTN_LINE", "BTN_ALARM", "BTN_SNAPSHOT", "BTN_RECORD", "BTN_ZOOM_OUT",
        "BTN_ZOOM_IN", "BTN_TALKBACK", "BTN_MUTE", "BTN_SOUND_BG", "COMBO_SHOWMODE"},
       {},
       true,
       {},
       {}},
      {"PswModify_config.ini",
       A,
       {"BTN_OK", "BTN_CANCLE", "STATIC_OLDPSW", "STATIC_NEWPSW", "STATIC_CONFRIM", "STATIC_TITLE",
        "EDIT_OLDPSW", "EDIT_NEWPSW", "EDIT_CONFRIM"},
       {},
       false,
       {},
       {}},
      {"bottom_config.ini", E, bottom, {}, false, {}, {}},
      {"ExitSoft_config.ini",
       A,
       {"BTN_OK", "BTN_EXIT", "STATIC_NAME", "STATIC_PWD", "STATIC_ERROR", "STATIC_TITLE",
        "EDIT_NAME", "EDIT_PSW"},
       {{"FONT", "FONTCOLOR"}, {"FONT", "TIPCOLOR"}},
       false,
       {},
       {}},
      {"menutool_config.ini",
       A,
       {},
       screen,
       true,
       {"BTN_LOG_SEARCH", "BTN_LOCK_SYSTEM", "BTN_ABOUT", "BTN_BATCH_SET", "BTN_TASK_EXEC",
        "BTN_DEPLOY"},
       deploy},
      {"PTZ_config.ini",
       A,
       {"PTZ_SPEED_SLIDER"},
       screen + QList<SkinKey>{{"SCREEN", "PTZAdvanced_size"}},
       true,
       {"BTN_YT_AUTO", "BTN_YT_UP", "BTN_YT_DOWM", "BTN_YT_LEFT", "BTN_YT_RIGHT", "BTN_YT_LEFT_UP",
        "BTN_YT_LEFT_DOWN", "BTN_YT_RIGHT_UP", "BTN_YT_RIGHT_DOWM", "BTN_ADD_ZOOM",
        "BTN_REDUCE_ZOOM", "BTN_REDUCE_FOCUS", "BTN_ADD_FOCUS", "BTN_ADD_IRIS", "BTN_REDUCE_IRIS",
        "BTN_BRUSH", "BTN_LIGHT"},
       {"STATIC_ZOOM", "STATIC_FOCUS", "STATIC_IRIS", "STATIC_SPEED", "STATIC_SPEED_NUM"}},
      {"menumanagecfg_config.ini",
       A,
       {},
       screen,
       true,
       {"BTN_DEVICE_MANAGE", "BTN_RECORD_PLAN", "BTN_SCHEME_CONFIG", "BTN_USER_MANAGER",
        "BTN_USER_CONFIG", "BTN_GROUP_CONFIG", "BTN_STREAM_SVR_MANAGE", "BTN_DEPLOY"},
       deploy},
      {"register_config.ini",
       A,
       {"BTN_OK", "BTN_EXIT", "STATIC_NAME", "STATIC_PWD", "STATIC_CONFIRM", "STATIC_TITLE",
        "EDIT_NAME", "EDIT_PSW", "EDIT_CONFIRM"},
       {},
       false,
       {},
       {}},
  };
}

} // namespace

// The function-local static is built on the first call, and C++ makes that initialisation happen
// once even when threads race for it. Callers may keep the reference while the program runs, since
// the list is const and is never rebuilt.
const QList<SkinImage>& SkinImages() {
  static const QList<SkinImage> all = images();
  return all;
}

// Kept in the same way as the image list. PreviewToolLayoutKey therefore runs only during the
// first call, and its results stay fixed from then on.
const QList<SkinLayoutFile>& SkinLayoutFiles() {
  static const QList<SkinLayoutFile> all = layoutFiles();
  return all;
}
