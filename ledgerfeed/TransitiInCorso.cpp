#include "TransitiInCorso.h"
#include <QSysInfo>
namespace ledgerfeed {
QString idPostazione() { return QSysInfo::machineHostName(); }
void setArrestoDiProva(std::function<void(const QString &)>) {}
}
