#include "devadmin/RemoteConfigHosts.h"

#include "devadmin/DMSRemoteCfgDlg.h"
#include "devadmin/TsConfig.h"

#include <QApplication>

int OpenRemoteConfigHost(const REMOTE_CONFIG_REQUEST& request) {
  switch (request.Host) {
  case RemoteConfigHost::TsConfig: {
    CTsConfig host(QApplication::activeWindow());
    host.SetDeviceInfo(request.HostName, int(request.Port), request.UserName, request.Password);
    host.DoModal();
    return 1;
  }
  case RemoteConfigHost::DmsRemoteConfig: {
    CDMSRemoteCfgDlg host(QApplication::activeWindow());
    host.SetDeviceInfo(request.LoginHandle, request.UserName, request.Password, request.StreamMode);
    host.DoModal();
    return 1;
  }
  default: return 0;
  }
}
